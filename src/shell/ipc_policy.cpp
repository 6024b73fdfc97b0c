#include "shell/ipc_policy.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/text.h"
#include "support/utf8.h"

namespace pelmora::shell {

namespace {

std::string lower_scheme(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  return ascii_lower(uri.substr(0, colon));
}

}  // namespace

bool is_our_document(std::string_view uri) { return uri.starts_with(kOriginPrefix); }

bool keys_equal(std::string_view expected, std::string_view given) {
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

std::string z85_encode(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  if (bytes.size() % 4 != 0) throw std::invalid_argument("z85 needs a multiple of four bytes");
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t value = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) | (uint32_t{bytes[i + 2]} << 8) |
                     uint32_t{bytes[i + 3]};
    char chunk[5];
    for (int k = 4; k >= 0; --k) {
      chunk[k] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(chunk, 5);
  }
  return out;
}

std::string make_channel_key() {
  std::array<uint8_t, 16> bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("no secure random source");
    got += static_cast<size_t>(n);
  }
  return z85_encode(bytes);
}

std::optional<IpcCall> accept_ipc(Json message, std::string_view expected_key, std::string_view document_uri,
                                  bool top_frame) {
  if (!top_frame || !is_our_document(document_uri)) return std::nullopt;
  if (!message.is_object()) return std::nullopt;
  auto key = message.find("key");
  if (key == message.end() || !key->is_string() || !keys_equal(expected_key, key->get_ref<const std::string&>())) {
    return std::nullopt;
  }
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return std::nullopt;
  IpcCall call{cmd->get<std::string>(), Json::object()};
  auto args = message.find("args");
  if (args != message.end() && !args->is_null()) call.args = std::move(*args);
  return call;
}

namespace {

// The value of the \uXXXX escape at `at`, or -1 when there is none.
long escaped_unit(const std::string& json, std::size_t at) {
  if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return -1;
  long value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = json[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

void replace_lone_surrogate_escapes(std::string& json) {
  for (std::size_t at = json.find('\\'); at != std::string::npos; at = json.find('\\', at)) {
    const long unit = escaped_unit(json, at);
    if (unit < 0) {
      at += 2;  // another escape, "\\" included
      continue;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const long next = high ? escaped_unit(json, at + 6) : -1;
    if (high && next >= 0xDC00 && next <= 0xDFFF) {
      at += 12;
      continue;
    }
    if (high || (unit >= 0xDC00 && unit <= 0xDFFF)) json.replace(at + 2, 4, "fffd");
    at += 6;
  }
}

namespace {

// The end of the run of ASCII bytes from `at`, eight at a time while it lasts.
std::size_t ascii_run_end(std::string_view text, std::size_t at) {
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  for (uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if (word & kHigh) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

void append_unit_escape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[] = {
      '\\', 'u', kHex[(unit >> 12) & 0xf], kHex[(unit >> 8) & 0xf], kHex[(unit >> 4) & 0xf], kHex[unit & 0xf]};
  out.append(escape, sizeof escape);
}

}  // namespace

void escape_beyond_ascii(std::string& json) {
  const std::string_view text = json;
  std::size_t at = ascii_run_end(text, 0);
  if (at == text.size() || !utf8::is_valid(text)) return;
  // Bytes once escaped, against UTF-16 units.
  std::size_t escaped = at, units = at;
  while (at < text.size()) {
    const std::size_t end = ascii_run_end(text, at);
    escaped += end - at;
    units += end - at;
    at = end;
    if (at == text.size()) break;
    const bool pair = utf8::next_scalar(text, at) > 0xFFFF;
    escaped += pair ? 12 : 6;
    units += pair ? 2 : 1;
  }
  if (escaped > 2 * units) return;
  std::string out;
  out.reserve(escaped);
  for (at = 0; at < text.size();) {
    const std::size_t end = ascii_run_end(text, at);
    out.append(text.data() + at, end - at);
    at = end;
    if (at == text.size()) break;
    const char32_t scalar = utf8::next_scalar(text, at);
    if (scalar > 0xFFFF) {
      append_unit_escape(out, 0xD800 + ((scalar - 0x10000) >> 10));
      append_unit_escape(out, 0xDC00 + ((scalar - 0x10000) & 0x3FF));
    } else {
      append_unit_escape(out, scalar);
    }
  }
  json.swap(out);
}

std::optional<ServiceCall> split_service_call(std::string_view cmd) {
  auto colon = cmd.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == cmd.size()) return std::nullopt;
  return ServiceCall{std::string(cmd.substr(0, colon)), std::string(cmd.substr(colon + 1))};
}

std::string reply_envelope_ok(const Json& value) {
  return Json{{"ok", true}, {"value", value}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string reply_envelope_ok_text(std::string value_text) {
  static constexpr std::string_view kOpen = "{\"ok\":true,\"value\":";
  value_text.reserve(value_text.size() + kOpen.size() + 1);
  value_text.insert(0, kOpen);
  value_text.push_back('}');
  return value_text;
}

std::string reply_envelope_error(std::string_view text) {
  return Json{{"ok", false}, {"error", std::string(text)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool navigation_allowed(std::string_view uri, bool main_frame) {
  if (is_our_document(uri)) return true;
  if (main_frame) return false;
  std::string scheme = lower_scheme(uri);
  return scheme == "about" || scheme == "data" || scheme == "blob";
}

bool opener_url_allowed(std::string_view url) {
  return url.starts_with("mailto:") || url.starts_with("tel:") || url.starts_with("http://") ||
         url.starts_with("https://");
}

std::string dispatch_script(std::string_view event, const Json& payload, std::string_view source) {
  Json message{{"event", std::string(event)}, {"payload", payload}, {"source", std::string(source)}};
  // JSON is a JavaScript expression; the replace handler keeps bad UTF-8 from throwing.
  return "window.__pelmoraDispatch && window.__pelmoraDispatch(" +
         message.dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
}

}  // namespace pelmora::shell
