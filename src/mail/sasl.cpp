/*
 * Builds the XOAUTH2 initial response by joining user and bearer token with 0x01 separators and
 * base64-encoding the result in one line through OpenSSL.
 */
#include "mail/sasl.h"

#include <openssl/evp.h>

namespace pelmora::mail {

std::string xoauth2_initial_response(std::string_view user, std::string_view access_token) {
  std::string raw;
  raw.append("user=").append(user).push_back('\x01');
  raw.append("auth=Bearer ").append(access_token).append("\x01\x01");
  // The extra byte is for the NUL that EVP_EncodeBlock writes but does not count: 20 raw bytes
  // need 28 + 1, and the resize cuts back to 28.
  std::string encoded(4 * ((raw.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                               reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
}

}  // namespace pelmora::mail
