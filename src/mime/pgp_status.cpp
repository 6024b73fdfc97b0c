/*
 * Gives a detached signature its status from parsing alone: "invalid" with the reason when it
 * cannot be read, otherwise "unknown-key" with the method "detached", since no key has been tried.
 */
#include "mime/pgp_status.h"

#include "mime/pgp/openpgp.h"

namespace pelmora::mail {

PgpStatus detached_signature_status(const std::string& signature) {
  auto read = openpgp::read_signature(signature);
  if (auto* failure = std::get_if<std::string>(&read)) {
    PgpStatus s = pgp_status_new("invalid");
    pgp_status_set_detail(s, "la firma no se pudo leer: " + *failure);
    return s;
  }
  PgpStatus s = pgp_status_new("unknown-key");
  pgp_status_set_detail(s, "hay una firma separada y todavía no se comprobó con una clave");
  pgp_status_set_method(s, "detached");
  return s;
}

}  // namespace pelmora::mail
