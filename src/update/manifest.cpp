/*
 * Turns the manifest's JSON text into a Release, or throws UpdateError. Only presence and type are
 * checked here: the version, address and signature go out as they came, so their users must still
 * judge them.
 */
#include "update/manifest.h"

#include "support/json.h"
#include "support/text.h"
#include "update/update_error.h"

namespace pelmora::update {

namespace {

std::string text_field(const Json& object, const char* key, bool required) {
  auto it = object.find(key);
  // Null counts as missing: a null "notes" gives empty text, a null "version" throws. An empty
  // string passes even where the field is required.
  if (it == object.end() || it->is_null()) {
    if (required) throw UpdateError(std::string("the release manifest has no \"") + key + "\"");
    return {};
  }
  if (!it->is_string()) throw UpdateError(std::string("the release manifest's \"") + key + "\" is not text");
  return it->get<std::string>();
}

}  // namespace

Release parse_manifest(std::string_view json_text) {
  // With exceptions off, malformed text comes back as a discarded value.
  Json parsed = Json::parse(json_text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) throw UpdateError("the release manifest is not a JSON object");
  Release r;
  r.version = text_field(parsed, "version", true);
  r.notes = trim_text(text_field(parsed, "notes", false));
  r.date = text_field(parsed, "pub_date", false);
  r.url = text_field(parsed, "url", true);
  r.signature = text_field(parsed, "signature", true);
  return r;
}

}  // namespace pelmora::update
