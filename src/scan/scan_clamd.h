#pragma once
// The ClamAV daemon's INSTREAM exchange over TCP.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace pelmora {

inline constexpr const char* kClamdHost = "127.0.0.1";
inline constexpr uint16_t kClamdPort = 3310;
inline constexpr std::size_t kClamdChunkBytes = 65536;

struct ClamdClean {};
struct ClamdThreat {
  std::string name;
};
struct ClamdError {
  std::string text;
};
using ClamdOutcome = std::variant<ClamdClean, ClamdThreat, ClamdError>;

// True when a TCP connection to the daemon opens within 400 ms.
bool clamd_listening(uint16_t port = kClamdPort);

// Streams `bytes` in chunks and reads the daemon's one-line verdict (3 s per read or write).
ClamdOutcome clamd_scan(std::string_view bytes, uint16_t port = kClamdPort);

// The daemon's reply line read into a verdict.
ClamdOutcome read_clamd_reply(std::string_view reply);

#ifdef PELMORA_TESTING
// Test seam: the 3 s read/write time-outs, lengthened for a real daemon on a busy machine.
void set_clamd_timeout_for_tests(int seconds);
#endif

}  // namespace pelmora
