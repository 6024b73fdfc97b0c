#pragma once
// A scripted IMAP server on loopback for what Dovecot cannot show: the Gmail
// extension, odd greetings, refusals, odd literals, IDLE answers. Commands it has
// no rule for get the ordinary answers of a small mailbox.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "servers/loopback_server.h"

namespace pelmora::testing {

class FakeImapServer {
 public:
  // Answers one command; false leaves it to the defaults.
  using Rule = std::function<bool(ServerPeer& peer, const std::string& tag, const std::string& command)>;

  explicit FakeImapServer(std::string greeting = "* OK [CAPABILITY IMAP4rev1] fake ready")
      : greeting_(std::move(greeting)), server_([this](ServerPeer& peer) { serve(peer); }) {}

  uint16_t port() const { return server_.port(); }
  int sessions() const { return server_.accepted(); }

  std::string capability = "IMAP4rev1 UIDPLUS IDLE";
  // "* LIST" lines without the prefix.
  std::vector<std::string> list = {R"((\HasNoChildren) "/" "INBOX")"};
  std::string search = "1 2 3";
  uint32_t uid_validity = 7;
  std::vector<Rule> rules;

  // Every command line received, in order, over every session.
  std::vector<std::string> commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }

  static void reply(ServerPeer& peer, const std::string& text) { peer.send(text + "\r\n"); }

 private:
  void serve(ServerPeer& peer) {
    reply(peer, greeting_);
    while (auto line = peer.read_line()) {
      std::size_t space = line->find(' ');
      std::string tag = line->substr(0, space);
      std::string command = space == std::string::npos ? "" : line->substr(space + 1);
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
      }
      bool handled = false;
      for (auto& rule : rules) {
        if ((handled = rule(peer, tag, command))) break;
      }
      if (!handled) answer(peer, tag, command);
    }
  }

  void answer(ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (command == "IDLE") {
      reply(peer, "+ idling");
      if (!peer.read_line()) return;  // "DONE", or the client went away
    } else if (command.starts_with("CAPABILITY")) {
      reply(peer, "* CAPABILITY " + capability);
    } else if (command.starts_with("LIST")) {
      for (const auto& l : list) reply(peer, "* LIST " + l);
    } else if (command.starts_with("SELECT")) {
      reply(peer, "* 3 EXISTS");
      reply(peer, "* OK [UIDVALIDITY " + std::to_string(uid_validity) + "] UIDs valid");
    } else if (command.starts_with("UID SEARCH")) {
      reply(peer, "* SEARCH " + search);
    } else if (command.starts_with("UID FETCH") && command.find("X-GM-LABELS") == std::string::npos) {
      // Each requested UID with a tiny body.
      std::string set = command.substr(10, command.find(' ', 10) - 10);
      std::size_t start = 0;
      int n = 1;
      while (start <= set.size()) {
        std::size_t comma = set.find(',', start);
        std::string uid = set.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::string body = "Subject: fake " + uid + "\r\n\r\nhola\r\n";
        reply(peer, "* " + std::to_string(n++) + " FETCH (UID " + uid + " FLAGS () RFC822.SIZE " +
                        std::to_string(body.size()) + " BODY[] {" + std::to_string(body.size()) + "}");
        peer.send(body);
        reply(peer, ")");
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    reply(peer, tag + " OK done");
  }

  std::string greeting_;
  std::mutex mutex_;
  std::vector<std::string> commands_;
  LoopbackServer server_;  // last: its threads use the members above
};

}  // namespace pelmora::testing
