#include "update/release_source.h"

#include <charconv>

#include "support/text.h"
#include "update/update_error.h"

namespace pelmora::update {

HttpsUrl parse_https_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.substr(0, scheme.size()) != scheme) {
    throw UpdateError("update refused: the release address is not https: " + std::string(url));
  }
  std::string_view rest = url.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  HttpsUrl out;
  out.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (authority.find('@') != std::string_view::npos || authority.empty()) {
    throw UpdateError("update refused: the release address has no plain host: " + std::string(url));
  }
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    std::string_view digits = authority.substr(colon + 1);
    unsigned port = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first other character, so "44x" is caught by the end check. The
    // range is tested on the wide value: 65536 cast to uint16_t would become 0.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535) {
      throw UpdateError("update refused: the release address has a bad port: " + std::string(url));
    }
    out.port = static_cast<uint16_t>(port);
    authority = authority.substr(0, colon);
  }
  out.host = ascii_lower(authority);
  for (char c : out.target) {
    // The target is pasted into the GET request line, where a blank would end it early and a line
    // break would start a header of its own.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
      throw UpdateError("update refused: the release address holds a blank or control character");
    }
  }
  return out;
}

void require_release_host(const HttpsUrl& url, const ReleaseSource& source) {
  if (url.host != ascii_lower(source.host) || url.port != source.port) {
    throw UpdateError("update refused: the release is served from " + url.host + ":" + std::to_string(url.port) +
                      ", not from the update host " + source.host + ":" + std::to_string(source.port));
  }
}

}  // namespace pelmora::update
