/*
 * Drives the connection layer against loopback servers, each scripted by a lambda that plays the
 * peer's side of a socket. A test starts a server, connects to its port, reads or writes through
 * the free functions that take the Connection, and checks either the bytes or the code and detail
 * of the MailError that failure_of catches. Line reads, counted reads and reads until close are
 * mixed on one connection, so they must agree on what is already buffered. Time-outs and trust
 * roots belong to the whole process (a test hook and environment variables), so a test sets them
 * before it connects.
 */
#include "net/connection.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include "net/mail_failure.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "fakes/fake_app.h"
#include "servers/loopback_server.h"
#include "servers/test_ca.h"

namespace pelmora::mail {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::ServerPeer;

// Shortens the process-wide I/O time-out for one scope. The destructor hands back 0ms, the value
// that ends the override, so a failed ASSERT or an exception cannot leave later tests with a short
// clock.
class ShortTimeouts {
 public:
  explicit ShortTimeouts(std::chrono::milliseconds t) { set_io_timeout_for_tests(t); }
  ~ShortTimeouts() { set_io_timeout_for_tests(0ms); }
};

ServerSettings plain(uint16_t port, std::string host = "127.0.0.1") { return {std::move(host), port, "none"}; }

// A server that sends `bytes` and then closes.
LoopbackServer::Script sends(std::string bytes) {
  // The bytes are captured by value because the script runs after this function has returned, when
  // a reference to the parameter would dangle.
  return [bytes](ServerPeer& peer) { peer.send(bytes); };
}

TEST(ConnectServer, FailureTable) {
  uint16_t closed = testing::unused_port();
  // DNS allows at most 63 bytes in one label, so 64 is the shortest label that has to be refused.
  std::string long_label(64, 'a');  // refused by the resolver itself, nothing goes on the wire
  struct Case {
    ServerSettings settings;
    std::string code;
    std::string detail_prefix;
  };
  // A host of blanks counts as missing just like an empty one, whatever the security. The third
  // row has blanks around a real address, and its detail shows the trimmed host. The last row
  // stops at the separator because the resolver's own wording differs between systems.
  const Case cases[] = {
      {{"   ", 143, "none"}, "config", "falta el servidor"},
      {{"", 143, "tls"}, "config", "falta el servidor"},
      {{" 127.0.0.1 ", closed, "none"}, "unreachable", "127.0.0.1:" + std::to_string(closed) + " · Connection refused"},
      {{long_label + ".invalid", 993, "tls"}, "unreachable", long_label + ".invalid:993 · "},
  };
  for (const Case& c : cases) {
    MailError e = failure_of([&] { connect_server(c.settings); });
    EXPECT_EQ(mail_error_word(e.code), c.code) << c.settings.host;
    // rfind with position 0 can match only at the start, so a result of 0 means that the detail
    // begins with the prefix.
    EXPECT_EQ(e.detail.rfind(c.detail_prefix, 0), 0u) << e.detail;
  }
}

TEST(ConnectServer, ConnectTimeOutIsTimeout) {
  ShortTimeouts fast(300ms);
  testing::SaturatedListener full;
  MailError e = failure_of([&] { connect_server(plain(full.port())); });
  EXPECT_EQ(mail_error_word(e.code), "timeout");
  // A connect that times out keeps the address and the system's wording, unlike a read that times
  // out, which gives the fixed sentence checked in the next test.
  EXPECT_EQ(e.detail, "127.0.0.1:" + std::to_string(full.port()) + " · Connection timed out");
}

TEST(ConnectServer, SilentServerTimesOutOnRead) {
  ShortTimeouts fast(200ms);
  // The peer stays open without sending, so the read can end only by the clock. A script that
  // returned at once would close the socket and give the end-of-stream failure instead.
  LoopbackServer silent([](ServerPeer& peer) { peer.wait_for_close(); });
  Connection c = connect_server(plain(silent.port()));
  MailError e = failure_of([&] { read_reply_line(c); });
  EXPECT_EQ(mail_error_word(e.code), "timeout");
  // The sentence is fixed text: it says 15 s even though this test waits only 200 ms.
  EXPECT_EQ(e.detail, "el servidor no contestó en 15 s");
}

TEST(ConnectServer, TrimsHostAndTreatsUnknownSecurityAsPlain) {
  LoopbackServer server(sends("* OK hola\r\n"));
  // An unknown word gives a plain connection, not a failure. "STARTTLS" also begins plain, since
  // its upgrade is a separate step after the greeting. The one server answers all four connections
  // in turn.
  for (std::string security : {"none", "", "STARTTLS", "ssl"}) {
    Connection c = connect_server({"  localhost\t", server.port(), security});
    EXPECT_EQ(c.host(), "localhost");
    EXPECT_FALSE(c.is_tls());
    EXPECT_EQ(read_reply_line(c), "* OK hola");
  }
  EXPECT_TRUE(is_starttls({"h", 1, "StartTLS"}));
  EXPECT_FALSE(is_starttls({"h", 1, "tls"}));
}

TEST(ReadReplyLine, LineEndsEncodingAndEndOfStream) {
  // One stream holds each kind of line end: CR CR LF loses both CRs, CR LF alone is an empty line
  // and not the end, and a bare LF ends a line too. The byte 0xFF is not valid UTF-8 and comes
  // back as U+FFFD. The last piece has no line end but is still returned; only the read after it,
  // with nothing left, fails.
  LoopbackServer server(
      sends("uno\r\r\n\r\ndos\n\xFF"
            "tres\r\ncola sin fin"));
  Connection c = connect_server(plain(server.port()));
  EXPECT_EQ(read_reply_line(c), "uno");
  EXPECT_EQ(read_reply_line(c), "");
  EXPECT_EQ(read_reply_line(c), "dos");
  EXPECT_EQ(read_reply_line(c), "\uFFFDtres");
  EXPECT_EQ(read_reply_line(c), "cola sin fin");
  MailError e = failure_of([&] { read_reply_line(c); });
  EXPECT_EQ(mail_error_word(e.code), "protocol");
  EXPECT_EQ(e.detail, "el servidor cerró la conexión sin contestar");
}

TEST(ReadReplyLine, OneMebibyteBound) {
  // The bound counts the line end. The first line is bound - 2 letters plus CR LF, exactly the
  // bound, and passes. The second has one letter more, so its first `bound` bytes still hold no LF
  // and the read fails.
  const std::size_t bound = kMaxLineBytes;
  std::string exact = std::string(bound - 2, 'x') + "\r\n";
  std::string over = std::string(bound - 1, 'y') + "\r\n";
  LoopbackServer server(sends(exact + over + "never read\r\n"));
  Connection c = connect_server(plain(server.port()));
  EXPECT_EQ(read_reply_line(c).size(), bound - 2);
  MailError e = failure_of([&] { read_reply_line(c); });
  EXPECT_EQ(mail_error_word(e.code), "protocol");
  EXPECT_EQ(e.detail, "el servidor contestó una línea enorme");
}

// The line is 10 bytes over the default bound before its line end, so it passes only because the
// caller's own bound replaces the default.
TEST(ReadReplyLine, CallerMayAllowALargerBound) {
  std::string line(kMaxLineBytes + 10, 'z');
  LoopbackServer server(sends(line + "\r\n"));
  Connection c = connect_server(plain(server.port()));
  EXPECT_EQ(read_reply_line(c, 2 * kMaxLineBytes), line);
}

TEST(ReadBytes, DripFedLinesAndCountsShareOneBuffer) {
  // Each byte goes out in its own send with a pause, so reads keep finding half a line or half a
  // count and must go on from what they hold.
  LoopbackServer drip([](ServerPeer& peer) {
    for (char ch : std::string("* 1 FETCH {5}\r\nhello)\r\nA OK\r\n")) {
      peer.send(std::string(1, ch));
      std::this_thread::sleep_for(1ms);
    }
  });
  Connection c = connect_server(plain(drip.port()));
  EXPECT_EQ(read_reply_line(c), "* 1 FETCH {5}");
  // A count of zero returns at once and takes nothing: the next read still starts at the "h" of
  // "hello".
  EXPECT_EQ(read_exact_bytes(c, 0), "");
  EXPECT_EQ(read_exact_bytes(c, 5), "hello");
  EXPECT_EQ(read_reply_line(c), ")");
  // This read keeps the line end, since it returns the raw rest of the stream and not a line.
  EXPECT_EQ(read_until_close(c), "A OK\r\n");
}

TEST(ReadBytes, LargeCountsComeBackExactAcrossTheirGrowth) {
  // Sizes around the point where the whole count gets its room, sent in uneven pieces.
  std::string body;
  // The letters repeat every 23 bytes and 70,001 is not a multiple of 23, so a piece lost or
  // repeated shifts the pattern and shows in the comparison.
  for (std::size_t i = 0; i < 3'000'001; ++i) body += static_cast<char>('a' + i % 23);
  LoopbackServer server([&body](ServerPeer& peer) {
    // substr stops at the end of the body, so the last piece is shorter: 42 full pieces make
    // 2,940,042 bytes and the last one carries 59,959.
    for (std::size_t at = 0; at < body.size(); at += 70'001) peer.send(body.substr(at, 70'001));
    peer.send("tail");
  });
  Connection c = connect_server(plain(server.port()));
  EXPECT_EQ(read_exact_bytes(c, 1), body.substr(0, 1));
  EXPECT_EQ(read_exact_bytes(c, 1'000'000), body.substr(1, 1'000'000));
  // The first two reads took 1 + 1,000,000 bytes, so this one asks for the remaining 2,000,000.
  // The "tail" read after it shows that no count took bytes beyond its own.
  EXPECT_EQ(read_exact_bytes(c, body.size() - 1'000'001), body.substr(1'000'001));
  EXPECT_EQ(read_exact_bytes(c, 4), "tail");
}

TEST(ReadBytes, EarlyEndAndCap) {
  LoopbackServer server(sends("line\r\nabc"));
  Connection c = connect_server(plain(server.port()));
  EXPECT_EQ(read_reply_line(c), "line");
  // 1000 is over the cap of 100 given here, so the count itself is refused as a protocol error.
  // "abc" stays unread for the next call, which asks for 10, gets 3 and meets the end of the
  // stream.
  MailError big = failure_of([&] { read_exact_bytes(c, 1000, 100); });  // refused before reading
  EXPECT_EQ(mail_error_word(big.code), "protocol");
  MailError early = failure_of([&] { read_exact_bytes(c, 10); });
  EXPECT_EQ(mail_error_word(early.code), "unreachable");
  EXPECT_EQ(early.detail, "failed to fill whole buffer");

  LoopbackServer flood(sends(std::string(300, 'f')));
  Connection d = connect_server(plain(flood.port()));
  // A read until close has no announced count to check, so its cap applies to what arrives: 300
  // bytes against 200.
  EXPECT_EQ(mail_error_word(failure_of([&] { read_until_close(d, 200); }).code), "protocol");
}

TEST(ReadBytes, HugeAnnouncedCountDoesNotAllocateUpFront) {
  // Under ASan an up-front allocation of 500 MB would show; the server sends 3 bytes.
  LoopbackServer server(sends("abc"));
  Connection c = connect_server(plain(server.port()));
  // The detail is that of an early end, so the default cap must let this count through; a refusal
  // by the cap would hide what the test is after.
  MailError e = failure_of([&] { read_exact_bytes(c, 500'000'000); });
  EXPECT_EQ(e.detail, "failed to fill whole buffer");
}

TEST(WriteLine, SendsTextAndCrLfOnce) {
  LoopbackServer server([](ServerPeer& peer) { peer.wait_for_close(); });
  {
    // The inner block closes the connection before the check, and that close is what ends the
    // server's wait.
    Connection c = connect_server(plain(server.port()));
    write_line(c, "a1 NOOP");
    send_all(c, std::string("\0raw", 4));
  }
  // Both lengths are spelled out because the text holds a NUL, at which a plain literal would
  // stop: 9 bytes of line plus 4 raw ones make 13.
  EXPECT_EQ(server.last_received(), std::string("a1 NOOP\r\n\0raw", 13));
}

TEST(WriteLine, ClosedPeerIsAFailureNotASignal) {
  LoopbackServer server([](ServerPeer&) {});  // closes at once
  Connection c = connect_server(plain(server.port()));
  std::this_thread::sleep_for(50ms);
  MailError e = failure_of([&] {
    // The first writes to a closed peer can still succeed, as they only fill the socket's buffer.
    // Repeating 64 KiB up to 1000 times makes sure one of them meets the error, which by default
    // would raise SIGPIPE and end the process.
    for (int i = 0; i < 1000; ++i) send_all(c, std::string(64 * 1024, 'x'));
  });
  EXPECT_EQ(mail_error_word(e.code), "unreachable");  // and the process is still here
}

// ----- TLS -----

class Tls : public ::testing::Test {
 protected:
  // ca_file holds the authority's certificate for the client's roots, and server is the identity a
  // LoopbackServer presents.
  const testing::TestCa& ca = testing::test_ca("trusted");
};

TEST_F(Tls, TlsAtOnceInAnyCaseWithTrustedRoots) {
  // The roots must be in place before connect_server, which fails when it finds none.
  testing::ScopedCertFile roots(ca.ca_file);
  LoopbackServer server(sends("* OK seguro\r\n"), ca.server);
  for (std::string host : {"localhost", "127.0.0.1"}) {
    Connection c = connect_server({host, server.port(), "Tls"});
    EXPECT_TRUE(c.is_tls());
    EXPECT_EQ(read_reply_line(c), "* OK seguro");
  }
}

// Silence under TLS must give the same code and detail as silence on a plain socket.
TEST_F(Tls, SilenceAfterTheHandshakeTimesOut) {
  ShortTimeouts fast(200ms);
  testing::ScopedCertFile roots(ca.ca_file);
  LoopbackServer silent([](ServerPeer& peer) { peer.wait_for_close(); }, ca.server);
  Connection c = connect_server({"localhost", silent.port(), "tls"});
  MailError e = failure_of([&] { read_reply_line(c); });
  EXPECT_EQ(mail_error_word(e.code), "timeout");
  EXPECT_EQ(e.detail, "el servidor no contestó en 15 s");
}

TEST_F(Tls, RootsComeFromTheFolderToo) {
  testing::TempDir folder;
  // The file has an ordinary name, not the hash name that OpenSSL's own folder lookup expects, so
  // the root is found only if the folder's files are themselves read.
  std::filesystem::copy_file(ca.ca_file, folder.path() / "ca.pem");
  // The value is copied into a string because unsetenv may invalidate the pointer that getenv
  // returned.
  std::string old_file = getenv("SSL_CERT_FILE") ? getenv("SSL_CERT_FILE") : "";
  unsetenv("SSL_CERT_FILE");
  setenv("SSL_CERT_DIR", folder.path().c_str(), 1);
  LoopbackServer server(sends("* OK\r\n"), ca.server);
  Connection c = connect_server({"localhost", server.port(), "tls"});
  EXPECT_EQ(read_reply_line(c), "* OK");
  unsetenv("SSL_CERT_DIR");
  if (!old_file.empty()) setenv("SSL_CERT_FILE", old_file.c_str(), 1);
}

TEST_F(Tls, SystemRootsDoNotTrustTheTestAuthority) {
  std::string old_file = getenv("SSL_CERT_FILE") ? getenv("SSL_CERT_FILE") : "";
  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
  LoopbackServer server(sends("* OK\r\n"), ca.server);
  Connection c = connect_server({"localhost", server.port(), "tls"});  // the system store has roots
  // Connecting succeeds because there are roots to check against. The certificate is judged only
  // when the first read reports the handshake's result.
  MailError e = failure_of([&] { read_reply_line(c); });
  EXPECT_EQ(mail_error_word(e.code), "unreachable");
  EXPECT_NE(e.detail.find("certificate verify failed"), std::string::npos) << e.detail;
  if (!old_file.empty()) setenv("SSL_CERT_FILE", old_file.c_str(), 1);
}

TEST_F(Tls, NoRootsIsTls) {
  testing::TempDir folder;
  std::string empty = (folder.path() / "none.pem").string();
  // The file exists and can be read but holds no certificate, so the failure comes from
  // connect_server itself with code tls, not from the first read.
  std::ofstream(empty) << "not a certificate\n";
  testing::ScopedCertFile roots(empty);
  LoopbackServer server(sends("* OK\r\n"), ca.server);
  MailError e = failure_of([&] { connect_server({"localhost", server.port(), "tls"}); });
  EXPECT_EQ(mail_error_word(e.code), "tls");
  EXPECT_EQ(e.detail, "el sistema no tiene certificados de confianza cargados");
}

TEST_F(Tls, ForeignAuthorityFailsAtFirstRead) {
  testing::ScopedCertFile roots(ca.ca_file);
  // The server's identity comes from another authority than the one in the roots, so only the
  // chain check can fail here: the host name is the usual one.
  LoopbackServer server(sends("* OK\r\n"), testing::test_ca("foreign").server);
  Connection c = connect_server({"localhost", server.port(), "tls"});
  MailError e = failure_of([&] { read_reply_line(c); });
  EXPECT_EQ(mail_error_word(e.code), "unreachable");
  EXPECT_NE(e.detail.find("certificate verify failed"), std::string::npos) << e.detail;
}

TEST_F(Tls, HostNameMustMatchAndBeUsable) {
  testing::ScopedCertFile roots(ca.ca_file);
  LoopbackServer server(sends("* OK\r\n"), ca.server);
  auto raw_socket = [&] {
    Connection plain_connection = connect_server(plain(server.port()));
    // plain_connection gives up its descriptor when the lambda returns; the duplicate keeps the
    // TCP connection open for tls_client to take over.
    return dup(plain_connection.socket_fd());
  };
  // The authority is trusted, so the name given to tls_client is the only thing wrong. A
  // well-formed name that does not match fails at the first read, while one that cannot be a host
  // name is refused as soon as the client is made.
  Connection wrong("mail.example.org", tls_client(raw_socket(), "mail.example.org"));
  MailError mismatch = failure_of([&] { read_reply_line(wrong); });
  EXPECT_EQ(mail_error_word(mismatch.code), "unreachable");
  EXPECT_NE(mismatch.detail.find("hostname mismatch"), std::string::npos) << mismatch.detail;

  MailError unusable = failure_of([&] { tls_client(raw_socket(), "no es un nombre"); });
  EXPECT_EQ(mail_error_word(unusable.code), "tls");
  EXPECT_EQ(unusable.detail, "el nombre del servidor no sirve para TLS: no es un nombre");
}

TEST_F(Tls, StarttlsDiscardsBytesPipelinedBeforeTheHandshake) {
  testing::ScopedCertFile roots(ca.ca_file);
  const testing::TlsIdentity identity = ca.server;
  LoopbackServer server([identity](ServerPeer& peer) {
    peer.send("* OK listo\r\n");
    if (peer.read_line() != "a1 STARTTLS") return;
    // Both lines leave in one send, so the second one reaches the client in plain text ahead of
    // the handshake.
    peer.send("a1 OK empezá\r\n* OK inyectado\r\n");  // the second line must never be read
    if (!peer.start_tls(identity)) return;
    peer.send("* OK protegido\r\n");
    peer.wait_for_close();
  });
  ServerSettings settings{"localhost", server.port(), "starttls"};
  Connection c = connect_server(settings);
  EXPECT_EQ(read_reply_line(c), "* OK listo");
  write_line(c, "a1 STARTTLS");
  // Make sure the injected line is already in the buffer before upgrading.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(read_reply_line(c), "a1 OK empezá");
  // The upgrade takes the connection over and returns the encrypted one. Had it kept the buffered
  // bytes, "* OK inyectado" would come back below as if it had arrived under TLS.
  c = starttls_upgrade(std::move(c));
  EXPECT_TRUE(c.is_tls());
  EXPECT_EQ(c.host(), "localhost");
  EXPECT_EQ(read_reply_line(c), "* OK protegido");

  MailError again = failure_of([&] { starttls_upgrade(std::move(c)); });
  EXPECT_EQ(mail_error_word(again.code), "config");
  EXPECT_EQ(again.detail, "la conexión ya estaba cifrada");
}

TEST_F(Tls, ClosedPeerIsAFailureNotASignal) {
  testing::ScopedCertFile roots(ca.ca_file);
  LoopbackServer server([](ServerPeer& peer) { peer.send("hola\r\n"); }, ca.server);  // then closes
  Connection c = connect_server({"localhost", server.port(), "tls"});
  // Reading first completes the handshake, so the writes that fail below are those of an
  // established session.
  EXPECT_EQ(read_reply_line(c), "hola");
  std::this_thread::sleep_for(50ms);
  MailError e = failure_of([&] {
    for (int i = 0; i < 1000; ++i) send_all(c, std::string(64 * 1024, 'x'));
  });
  EXPECT_EQ(mail_error_word(e.code), "unreachable");
}

TEST_F(Tls, CloseWithoutAlertIsAFailureOfReadUntilClose) {
  testing::ScopedCertFile roots(ca.ca_file);
  LoopbackServer abrupt(sends("body"), ca.server);
  Connection c = connect_server({"localhost", abrupt.port(), "tls"});
  // Under TLS an end without close_notify may be a cut stream, so the body is not returned even
  // though all of it arrived. The polite server sends the alert first, and the same four bytes are
  // accepted.
  EXPECT_EQ(mail_error_word(failure_of([&] { read_until_close(c); }).code), "unreachable");

  LoopbackServer polite(
      [](ServerPeer& peer) {
        peer.send("body");
        peer.close_notify();
      },
      ca.server);
  Connection d = connect_server({"localhost", polite.port(), "tls"});
  EXPECT_EQ(read_until_close(d), "body");
}

// A large count in small records (Dovecot writes 4 KiB ones) with pauses between some, then
// a short line sent only once the client has read the count and asked for it, then a second,
// smaller count: every byte comes back in order, and after the count the socket's wake mark
// is back at one byte (a line read waiting for the count's mark would stall until the time-out).
TEST_F(Tls, CountsInSmallRecordsThenALineSentOnlyWhenAsked) {
  testing::ScopedCertFile roots(ca.ca_file);
  std::string body;
  for (std::size_t i = 0; i < 1'500'007; ++i) body += static_cast<char>('a' + i % 29);
  // The second count starts 17 bytes into the pattern, at "r" and not "a", so stale bytes from the
  // start of the first body would not pass for it.
  const std::string second = body.substr(17, 200'000);
  struct Case {
    const char* name;
    bool tls;
  };
  for (const Case& test : {Case{"plain", false}, Case{"tls", true}}) {
    SCOPED_TRACE(test.name);
    auto script = [&](ServerPeer& peer) {
      std::size_t piece = 0;
      // 1,500,007 bytes make 367 pieces, the last of 871 bytes, with pauses after pieces 0, 97,
      // 194 and 291.
      for (std::size_t at = 0; at < body.size(); at += 4096, ++piece) {
        peer.send(body.substr(at, 4096));
        if (piece % 97 == 0) std::this_thread::sleep_for(2ms);
      }
      // The script blocks here until the client has its whole count and writes a line, so nothing
      // sent later can help that first read to finish.
      if (!peer.read_line()) return;
      peer.send("A1 OK\r\n");
      peer.send(second);
      peer.send("A2 OK\r\n");
      peer.wait_for_close();
    };
    LoopbackServer server(script, test.tls ? std::optional(ca.server) : std::nullopt);
    Connection c = connect_server({"localhost", server.port(), test.tls ? "tls" : "none"});
    EXPECT_EQ(read_exact_bytes(c, body.size()), body);
    write_line(c, "A2 NOOP");
    EXPECT_EQ(read_reply_line(c), "A1 OK");
    int wake = 0;
    socklen_t length = sizeof wake;
    // The mark is read from the socket itself, since a wrong value could go unseen here: the
    // 200,000 bytes sent right after the short line might wake the reader anyway.
    ASSERT_EQ(getsockopt(c.socket_fd(), SOL_SOCKET, SO_RCVLOWAT, &wake, &length), 0);
    EXPECT_EQ(wake, 1);
    EXPECT_EQ(read_exact_bytes(c, second.size()), second);
    EXPECT_EQ(read_reply_line(c), "A2 OK");
  }
}

}  // namespace
}  // namespace pelmora::mail
