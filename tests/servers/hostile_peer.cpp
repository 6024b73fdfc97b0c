/*
 * Feeds a client over the raw socket, either byte by byte with pauses or in large blocks, and
 * takes the first failed send as the sign that the client has gone.
 */
#include "servers/hostile_peer.h"

#include <sys/socket.h>

#include <string>
#include <thread>

namespace pelmora::testing {

namespace {

// A plain send that says whether it went out (ServerPeer::send stays quiet).
bool send_some(ServerPeer& peer, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(peer.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

bool drip_forever(ServerPeer& peer, std::string_view text, std::chrono::milliseconds every,
                  std::chrono::seconds at_most) {
  auto end = std::chrono::steady_clock::now() + at_most;
  while (std::chrono::steady_clock::now() < end) {
    for (char c : text) {
      if (!send_some(peer, std::string_view(&c, 1))) return false;
      std::this_thread::sleep_for(every);
    }
  }
  return true;
}

std::size_t flood(ServerPeer& peer, std::string_view line, std::size_t bytes) {
  // The block holds whole lines only: a 100-byte line is repeated 656 times, giving 65,600 bytes.
  std::string block;
  while (block.size() < 64 * 1024) block += line;
  // Counts full blocks only, so the result can pass `bytes`.
  std::size_t sent = 0;
  while (sent < bytes && send_some(peer, block)) sent += block.size();
  return sent;
}

}  // namespace pelmora::testing
