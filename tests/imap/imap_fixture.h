/*
 * Supplies both ends of an IMAP test: the mail to put into a folder and the means to see which
 * commands a client sent. A test gives a RecordingRelay the server's port, then passes the relay's
 * own port to dovecot_args, so the command under test connects through it. One thread accepts
 * connections and starts a pump thread for each, which copies bytes both ways. The pumps share one
 * recording, guarded by a mutex, so the traffic of several connections ends up in the same buffer.
 */
#pragma once
// Shared pieces of the IMAP tests: sample messages, a recording relay, the account
// arguments for the Dovecot rig.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_app.h"
#include "net/server_settings.h"
#include "servers/dovecot/dovecot_server.h"
#include "servers/test_ca.h"

namespace pelmora::testing {

// A small message; `extra` bytes of body make it bigger.
inline std::string sample_message(int n, std::size_t extra = 0) {
  // The number appears in the Message-ID, the subject and the body, so a test can recognise a
  // message whatever UID the server gave it.
  std::string body = "Cuerpo del mensaje " + std::to_string(n) + "\r\n";
  if (extra) body += std::string(extra, 'x') + "\r\n";
  return "Message-ID: <m" + std::to_string(n) +
         "@pelmora.test>\r\n"
         "From: Ana <ana@pelmora.test>\r\n"
         "To: Beto <beto@pelmora.test>\r\n"
         "Subject: Mensaje " +
         std::to_string(n) +
         "\r\n"
         "Date: Mon, 01 Dec 2025 10:00:00 +0000\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
         body;
}

// Numbers run upwards from `first`: (10, 3) gives messages 10, 11 and 12.
inline std::vector<std::string> sample_messages(int first, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(sample_message(first + i));
  return out;
}

// Two attachments (the second a PDF) and one inline picture with a Content-ID.
inline std::string message_with_parts() {
  // The inner b2 part holds the HTML and its picture and closes before the b1 attachments begin.
  // Attachment indexes follow the order of the parts, so moving or adding one changes what the
  // tests find at 0 and 1.
  return "Message-ID: <parts@pelmora.test>\r\n"
         "From: ana@pelmora.test\r\nTo: beto@pelmora.test\r\nSubject: Partes\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
         "--b1\r\nContent-Type: multipart/related; boundary=\"b2\"\r\n\r\n"
         "--b2\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>hola <img src=\"cid:logo@x\"></p>\r\n"
         "--b2\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-ID: <logo@x>\r\n"
         "Content-Disposition: inline; filename=\"logo.png\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--b2--\r\n"
         "--b1\r\nContent-Type: text/plain; name=\"nota.txt\"\r\n"
         "Content-Disposition: attachment; filename=\"nota.txt\"\r\n\r\nprimera\r\n"
         "--b1\r\nContent-Type: application/pdf; name=\"informe.pdf\"\r\n"
         "Content-Disposition: attachment; filename=\"informe.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b1--\r\n";
}

// Sits between the client and a server on loopback and keeps what the client sent,
// so tests can read the commands on the wire (in clear until TLS starts).
class RecordingRelay {
 public:
  // Listening starts before the constructor returns, so a client may connect at once.
  explicit RecordingRelay(uint16_t target) : target_(target) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, which lets the system choose a free one; getsockname then reads back
    // which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 8);
    // Started in the body, once the members declared after the thread, such as the mutex and the
    // recording, have been constructed.
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  // The order counts. The flag goes up first, then shutting the listener down wakes the blocked
  // accept. The acceptor is joined before the pumps because it is the thread that adds to their
  // vector.
  ~RecordingRelay() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    for (auto& t : pumps_) t.join();
  }
  uint16_t port() const { return port_; }
  std::string client_bytes() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // How many bytes the server has sent to clients so far.
  std::size_t server_bytes() const { return received_; }
  // The client's lines that contain `word`.
  std::vector<std::string> lines_with(const std::string& word) {
    // Splits at \n and keeps the \r, so "A1 X\r\nA2 Y\r\n" gives "A1 X\r" and "A2 Y\r". A last
    // line without its \n is considered too.
    std::vector<std::string> out;
    std::string all = client_bytes();
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(start, end - start);
      if (line.find(word) != std::string::npos) out.push_back(line);
      start = end + 1;
    }
    return out;
  }

 private:
  void accept_loop() {
    for (;;) {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      if (stopping_) {
        ::close(client);
        return;
      }
      int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(target_);
      // If the server cannot be reached, the client sees its connection closed and the relay goes
      // on accepting.
      if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      // The pump takes over both sockets and closes them when it ends.
      pumps_.emplace_back([this, client, server] { pump(client, server); });
    }
  }
  void pump(int client, int server) {
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buf[65536];
    while (!stopping_) {
      // The 100 ms limit lets an idle connection notice stopping_, so the destructor's join does
      // not wait for the peers to close.
      if (::poll(fds, 2, 100) < 0) break;
      bool done = false;
      for (int i = 0; i < 2 && !done; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        // The end of either side ends both directions.
        if (n <= 0) {
          done = true;
          break;
        }
        // Recorded before it is forwarded, so once a client has its answer, the command that
        // caused it is already in the recording.
        if (i == 0) {
          std::lock_guard lock(mutex_);
          sent_.append(buf, static_cast<std::size_t>(n));
        } else {
          received_ += static_cast<std::size_t>(n);
        }
        ::send(fds[1 - i].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      }
      if (done) break;
    }
    ::close(client);
    ::close(server);
  }
  uint16_t target_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
  std::mutex mutex_;
  std::string sent_;
  std::atomic<std::size_t> received_{0};
};

// The port and the security must fit each other: "tls" needs the implicit TLS port, "starttls" and
// "none" the plain one. The reference names the keyring entry that holds the password.
inline mail::MailServerArgs dovecot_args(uint16_t port, const std::string& security) {
  mail::MailServerArgs m;
  m.server = {"127.0.0.1", port, security};
  m.username = DovecotServer::kUser;
  m.reference = "account:pelmora";
  return m;
}

}  // namespace pelmora::testing
