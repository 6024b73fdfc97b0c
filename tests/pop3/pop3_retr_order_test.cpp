// While a message is parsed the next RETR is already with the server, yet the commands
// stay one at a time: no command reaches the server before the answer to the one before
// it has been sent whole.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "auth/credentials.h"
#include "commands/mail_pop3.h"
#include "fakes/fake_app.h"
#include "mail/pop3.h"
#include "servers/loopback_server.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

std::string message(int n) {
  std::string body;
  for (int line = 0; line < 200; ++line) body += "linea " + std::to_string(line) + " del mensaje\r\n";
  return "Subject: mensaje " + std::to_string(n) + "\r\n\r\n" + body + "..punto\r\n";
}

TEST(Pop3RetrOrder, EachRetrWaitsForTheWholeAnswerBeforeIt) {
  std::vector<std::string> commands;
  std::vector<std::string> early;  // commands seen while an answer was half sent
  TempDir dir;
  FakeApp fake(dir.path());
  mail::credential_set(fake.keyring, "account:ana", "clave");
  Json r;
  {
    LoopbackServer server([&](ServerPeer& peer) {
      peer.send("+OK ready\r\n");
      while (auto line = peer.read_line()) {
        commands.push_back(*line);
        if (*line == "QUIT") {
          peer.send("+OK bye\r\n");
          return;
        }
        if (*line == "LIST") {
          peer.send("+OK\r\n1 10\r\n2 20\r\n3 30\r\n4 40\r\n.\r\n");
        } else if (*line == "UIDL") {
          peer.send("+OK\r\n1 uno\r\n2 dos\r\n3 tres\r\n4 cuatro\r\n.\r\n");
        } else if (line->starts_with("RETR ")) {
          std::string text = message(std::stoi(line->substr(5)));
          peer.send("+OK\r\n" + text.substr(0, text.size() / 2));
          std::this_thread::sleep_for(30ms);
          pollfd p{peer.fd(), POLLIN, 0};
          bool waiting = ::poll(&p, 1, 0) > 0;
          bool read_ahead = !peer.received().ends_with(*line + "\r\n");
          if (waiting || read_ahead) early.push_back(*line);
          peer.send(text.substr(text.size() / 2) + ".\r\n");
        } else {
          peer.send("+OK\r\n");
        }
      }
    });
    r = mail::mail_pop3_sync(fake.app, {{"127.0.0.1", server.port(), "none"}, "ana", "account:ana"},
                             {mail::uidl_hashes("dos")});
  }  // the server's script has ended: what it recorded can be read

  EXPECT_EQ(commands, (std::vector<std::string>{"USER ana", "PASS clave", "STAT", "LIST", "UIDL", "RETR 1", "RETR 3",
                                                "RETR 4", "QUIT"}));
  EXPECT_TRUE(early.empty()) << early.front();
  ASSERT_EQ(r["messages"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    int number = std::vector<int>{1, 3, 4}[i];
    EXPECT_EQ(r["messages"][i]["number"], number);
    EXPECT_EQ(r["messages"][i]["size"], number * 10);
    EXPECT_EQ(r["messages"][i]["parsed"]["subject"], "mensaje " + std::to_string(number));
    std::string text = r["messages"][i]["parsed"]["text"];
    EXPECT_TRUE(text.ends_with("del mensaje\r\n.punto\r\n")) << text.substr(text.size() - 40);
  }
}

}  // namespace
}  // namespace pelmora::testing
