#pragma once
// What hostile servers do to a client, as pieces of a LoopbackServer script: drip
// bytes slowly without end, flood lines without end. Each stops when the client
// closes or the server is stopped.
#include <chrono>
#include <cstddef>
#include <string_view>

#include "servers/loopback_server.h"

namespace pelmora::testing {

// Sends `text` one byte at a time, one byte every `every`, over and over, for at most
// `at_most`. Answers whether the client was still there at the end.
bool drip_forever(ServerPeer& peer, std::string_view text, std::chrono::milliseconds every,
                  std::chrono::seconds at_most = std::chrono::seconds(60));

// Sends `line` again and again, as fast as the client reads, until `bytes` have gone
// or the client closes. Answers how many bytes went out.
std::size_t flood(ServerPeer& peer, std::string_view line, std::size_t bytes);

}  // namespace pelmora::testing
