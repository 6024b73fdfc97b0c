#pragma once
// The online file-reputation lookup: the file's SHA-256 is sent, never the file.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/keyring.h"

namespace pelmora {

struct ScanVerdict {
  std::string level;   // "clean" | "threat" | "unknown"
  std::string engine;  // "amsi" | "clamav" | "api" | "none"
  std::optional<std::string> threat;
  std::optional<std::string> detail;
};
Json to_json(const ScanVerdict& verdict);

inline constexpr std::size_t kApiAnswerMaxBytes = 1'048'576;

// GET of the URL template ("{hash}" replaced) with the key from the keyring; every
// outcome is a verdict of engine "api".
ScanVerdict scan_api_lookup(std::string_view bytes, const std::string& url_template, Keyring& keyring);

// The verdict of a service answer with status 200 (the body as received).
ScanVerdict read_api_answer(const std::string& body);

// Lower-case hexadecimal SHA-256.
std::string sha256_hex(std::string_view bytes);

#ifdef PELMORA_TESTING
// Test seam: the whole answer must arrive within this time (default 30 s).
void set_api_deadline_for_tests(std::chrono::milliseconds deadline);
#endif

}  // namespace pelmora
