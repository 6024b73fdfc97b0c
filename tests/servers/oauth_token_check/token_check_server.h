#pragma once
// A token checker on loopback for Dovecot's oauth2 passdb: "/check" takes
// "token=..." in a form POST and says whether the token is active and whose it is;
// "/token" takes a refresh-token grant and hands out access tokens "/check"
// then knows.
//
//   TokenCheckServer oauth;
//   oauth.grant("tok-valid", DovecotServer::kUser);     // active for that user
//   DovecotServer dovecot({.oauth2_token_check_url = oauth.check_url()});
//
// Unknown, revoked or expired tokens get {"active":false}. Tests use this stand-in
// because no OAuth provider can run on this machine.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "servers/loopback_server.h"
#include "support/json.h"

namespace pelmora::testing {

class TokenCheckServer {
 public:
  TokenCheckServer() : server_([this](ServerPeer& peer) { serve(peer); }) {}

  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  std::string check_url() const { return base() + "/check"; }

  // The token is active and belongs to `user`.
  void grant(const std::string& token, const std::string& user) {
    std::lock_guard lock(mutex_);
    tokens_[token] = user;
  }
  // The token is known no more: expired or revoked.
  void expire(const std::string& token) {
    std::lock_guard lock(mutex_);
    tokens_.erase(token);
  }
  // A refresh-token grant with `refresh_token` answers `access_token` (and makes it active for `user`).
  void on_refresh(const std::string& refresh_token, const std::string& access_token, const std::string& user) {
    std::lock_guard lock(mutex_);
    refreshes_[refresh_token] = {access_token, user};
  }
  // The tokens checked so far, in order.
  std::vector<std::string> checked_tokens() {
    std::lock_guard lock(mutex_);
    return checked_;
  }

 private:
  static std::string form_value(const std::string& form, const std::string& key) {
    std::size_t at = 0;
    while (at <= form.size()) {
      std::size_t end = form.find('&', at);
      if (end == std::string::npos) end = form.size();
      std::string pair = form.substr(at, end - at);
      if (pair.starts_with(key + "=")) {
        std::string raw = pair.substr(key.size() + 1), out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
          if (raw[i] == '%' && i + 2 < raw.size()) {
            out.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
            i += 2;
          } else {
            out.push_back(raw[i] == '+' ? ' ' : raw[i]);
          }
        }
        return out;
      }
      at = end + 1;
    }
    return {};
  }

  void serve(ServerPeer& peer) {
    auto request = read_http_request(peer);
    if (!request) return;
    const std::string& line = request->request_line;
    if (!line.starts_with("POST ")) return answer(peer, 405, R"({"error":"invalid_request"})");
    std::string path = line.substr(5, line.find(' ', 5) - 5);
    std::lock_guard lock(mutex_);
    if (path == "/check") {
      std::string token = form_value(request->body, "token");
      checked_.push_back(token);
      auto found = tokens_.find(token);
      if (found == tokens_.end()) return answer(peer, 200, R"({"active":false})");
      return answer(peer, 200, Json{{"active", true}, {"username", found->second}, {"token_type", "Bearer"}}.dump());
    }
    if (path.ends_with("/token") && form_value(request->body, "grant_type") == "refresh_token") {
      auto found = refreshes_.find(form_value(request->body, "refresh_token"));
      if (found == refreshes_.end()) return answer(peer, 400, R"({"error":"invalid_grant"})");
      tokens_[found->second.first] = found->second.second;
      return answer(peer, 200,
                    Json{{"access_token", found->second.first}, {"expires_in", 3600}, {"token_type", "Bearer"}}.dump());
    }
    answer(peer, 404, R"({"error":"not_found"})");
  }

  static void answer(ServerPeer& peer, int status, const std::string& body) {
    peer.send("HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\nConnection: close\r\n\r\n" + body);
  }

  std::mutex mutex_;
  std::map<std::string, std::string> tokens_;                             // token -> user
  std::map<std::string, std::pair<std::string, std::string>> refreshes_;  // refresh -> (access, user)
  std::vector<std::string> checked_;
  LoopbackServer server_;  // last: stops (and joins its scripts) before the maps go
};

}  // namespace pelmora::testing
