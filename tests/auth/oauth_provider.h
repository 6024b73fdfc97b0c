/*
 * Plays the provider and the user's browser of an OAuth sign-in over loopback connections.
 * TestBrowser::open_url records the authorize URL and fetches it on a thread of its own;
 * OAuthProvider answers with a redirect that carries the state, and the browser follows it to the
 * program's listener and keeps the page. The program then asks the provider for tokens, and a test
 * reads what arrived through seen() and what the user saw through pages(). The recorded requests
 * and pages are guarded by mutexes, but the public settings are not, so they should be set before
 * the sign-in starts.
 */
#pragma once
// A loopback OAuth provider (authorize redirect, token, revoke, identity token) and
// a test browser that follows the authorize URL, so a sign-in runs end to end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "servers/loopback_server.h"
#include "support/base64.h"
#include "support/json.h"

namespace pelmora::testing {

// Swaps the two characters that have a meaning in URLs and drops the padding: the single byte 0xFF
// encodes as "/w==" and comes out as "_w".
inline std::string base64url(const std::string& bytes) {
  std::string t = base64::encode(bytes);
  for (char& c : t) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!t.empty() && t.back() == '=') t.pop_back();
  return t;
}

// Splits at "&" and then at the first "=", decoding values but leaving keys as they came. Repeated
// keys are all kept, in order: "state=a%20b&x" gives state with "a b" and x with an empty value.
inline std::vector<std::pair<std::string, std::string>> split_query(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  while (at < query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string piece = query.substr(at, end - at);
    auto eq = piece.find('=');
    std::string key = piece.substr(0, eq), value = eq == std::string::npos ? "" : piece.substr(eq + 1);
    std::string decoded;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // An escape needs two characters after the "%", so one at the very end is copied as it is.
      // Those two are expected to be hex digits, because stoi throws on anything else.
      if (value[i] == '%' && i + 2 < value.size()) {
        decoded.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      } else {
        decoded.push_back(value[i] == '+' ? ' ' : value[i]);
      }
    }
    out.emplace_back(key, decoded);
    // Steps past the "&". After the last piece this lands beyond the end, and a trailing "&" adds
    // no empty pair.
    at = end + 1;
  }
  return out;
}

// The first match wins, and a missing key gives the same empty text as an empty value.
inline std::string value_in(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return v;
  return {};
}

class OAuthProvider {
 public:
  // What the authorize step sends the browser back with, given the asked state.
  std::function<std::string(const std::string& state)> redirect_query = [](const std::string& state) {
    // The state was decoded on arrival and goes back without encoding, so it has to consist of
    // characters that need none in a query.
    return "code=el-codigo&state=" + state;
  };
  std::string scope = "openid email https://mail.google.com/";
  Json id_claims = {{"email", "Ana.Real@pelmora.test"}};
  int token_status = 200;
  int revoke_status = 200;

  OAuthProvider() : server_([this](ServerPeer& peer) { serve(peer); }) {}

  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

  struct Seen {
    std::string path;
    std::vector<std::pair<std::string, std::string>> pairs;  // query or form
  };
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  Seen last(const std::string& path_part) {
    for (auto& s : seen())
      if (s.path.find(path_part) != std::string::npos) return s;
    return {};
  }

 private:
  void serve(ServerPeer& peer) {
    auto request = read_http_request(peer);
    if (!request) return;
    // The target lies between the first two spaces: "GET /auth?x=1 HTTP/1.1" gives "/auth?x=1",
    // then the path "/auth" and the query "x=1".
    std::string target = request->request_line.substr(request->request_line.find(' ') + 1);
    target = target.substr(0, target.find(' '));
    std::string path = target.substr(0, target.find('?'));
    std::string query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
    {
      std::lock_guard lock(mutex_);
      // Recorded before the answer is sent, so a client that has its answer can count on finding
      // the request in seen(). A POST carries its pairs in the body, other requests in the query.
      seen_.push_back({path, split_query(request->request_line.starts_with("POST") ? request->body : query)});
    }
    if (path.ends_with("/auth") || path.ends_with("/authorize")) {
      auto pairs = split_query(query);
      // "/?" is appended to the redirect address, which is therefore expected to come without a
      // path.
      std::string location = value_in(pairs, "redirect_uri") + "/?" + redirect_query(value_in(pairs, "state"));
      peer.send("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (path.ends_with("/token")) {
      std::string body;
      if (token_status == 200) {
        std::string id = "eyJhbGciOiJub25lIn0." + base64url(id_claims.dump()) + ".firma";
        body = Json{{"access_token", "acceso"}, {"refresh_token", "refresco"}, {"expires_in", 3600}, {"scope", scope},
                    {"id_token", id},           {"token_type", "Bearer"}}
                   .dump();
      } else {
        // Whatever the failing status is, the body is the same invalid_grant.
        body = R"({"error":"invalid_grant","error_description":"Bad code"})";
      }
      answer(peer, token_status, body);
    } else if (path.ends_with("/revoke")) {
      answer(peer, revoke_status, revoke_status == 200 ? "{}" : R"({"error":"invalid_token"})");
    } else {
      answer(peer, 404, "{}");
    }
  }
  static void answer(ServerPeer& peer, int status, const std::string& body) {
    peer.send("HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Bad") +
              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\nConnection: close\r\n\r\n" + body);
  }

  std::mutex mutex_;
  std::vector<Seen> seen_;
  // Declared last, so it is built once the mutex and the list its handler uses exist, and is
  // destroyed before them.
  LoopbackServer server_;
};

// One GET over plain HTTP to 127.0.0.1 (localhost is taken as 127.0.0.1, where the
// listener is); the whole answer as it came.
inline std::string http_get(const std::string& url) {
  // Cuts off the scheme and splits the rest at the first "/": "localhost:8080/?code=1" gives the
  // target "/?code=1" and port 8080. The URL must name its port.
  std::string rest = url.substr(url.find("://") + 3);
  std::string authority = rest.substr(0, rest.find('/'));
  std::string target = rest.find('/') == std::string::npos ? "/" : rest.substr(rest.find('/'));
  uint16_t port = static_cast<uint16_t>(std::stoi(authority.substr(authority.find(':') + 1)));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  std::string answer;
  // A refused connection leaves the answer empty, which TestBrowser takes as no redirect to
  // follow.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // The request asks for the connection to be closed, since the loop below reads until the other
    // side closes it. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
    // signal that would end the test program.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + authority + "\r\nConnection: close\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// The user's browser: follows the authorize URL to the provider, then the provider's
// redirect back to the listener. `stray` requests reach the listener first.
class TestBrowser : public Opener {
 public:
  // The threads use this object's mutex and pages, so they must finish before the members are
  // destroyed.
  ~TestBrowser() override {
    for (auto& t : threads_) t.join();
  }
  void open_path(const std::filesystem::path&) override {}
  void open_url(const std::string& url) override {
    {
      std::lock_guard lock(mutex_);
      opened.push_back(url);
    }
    // The URL is recorded even when it is not followed, so a test can look at it without
    // completing the sign-in.
    if (!follow) return;
    // On its own thread, so that open_url returns to the sign-in while the redirect is still under
    // way.
    threads_.emplace_back([this, url] {
      std::string redirect = http_get(url);
      auto at = redirect.find("Location: ");
      if (at == std::string::npos) return;
      // 10 is the length of "Location: "; the value runs to the end of that header line.
      std::string location = redirect.substr(at + 10, redirect.find("\r\n", at) - at - 10);
      // Keeps the scheme and authority, up to the first "/" after "://". Each stray path is
      // appended to this and so must begin with a slash.
      std::string listener = location.substr(0, location.find('/', location.find("://") + 3));
      for (const auto& path : stray) keep(http_get(listener + path));
      keep(http_get(location));
    });
  }
  std::vector<std::string> pages() {
    std::lock_guard lock(mutex_);
    return pages_;
  }
  // The browser reads the page after the program has answered the redirect: wait for it.
  std::string last_page(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + within;
    for (;;) {
      {
        // The lock is held only for the look at pages_ and released before the sleep, otherwise
        // keep() could not add the page being waited for.
        std::lock_guard lock(mutex_);
        if (!pages_.empty()) return pages_.back();
      }
      // Checked after looking, so even a zero wait looks once; when time runs out the result is
      // empty.
      if (std::chrono::steady_clock::now() > end) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::vector<std::string> opened;
  std::vector<std::string> stray;
  bool follow = true;

 private:
  void keep(const std::string& page) {
    std::lock_guard lock(mutex_);
    pages_.push_back(page);
  }
  std::mutex mutex_;
  std::vector<std::string> pages_;
  std::vector<std::thread> threads_;
};

}  // namespace pelmora::testing
