// mail_send against a scripted server, for replies a real server gives only by
// accident: several-line banners, 550 to one recipient, 504 to PLAIN, odd codes,
// drops in the middle or before QUIT.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "commands/mail_smtp.h"
#include "mail/smtp.h"
#include "servers/loopback_server.h"
#include "smtp/smtp_fixture.h"

namespace pelmora::testing {
namespace {

// The defaults play a server that accepts the whole letter, so a test changes only the reply it is
// about. Writing replies["X"] adds to the AUTH PLAIN default, while assigning the whole map drops
// it.
struct Script {
  std::string greeting = "220 scripted ready\r\n";
  std::string ehlo = "250-scripted\r\n250 AUTH PLAIN LOGIN\r\n";
  std::map<std::string, std::string> replies = {{"AUTH PLAIN", "235 2.7.0 ok\r\n"}};  // command prefix -> reply
  // Sent once the body's final dot has been read; unused when `replies` has its own answer to
  // DATA.
  std::string after_data = "250 queued\r\n";
  bool drop_at_quit = false;
  std::string drop_at;  // command prefix at which the server hangs up
};

// Turns the data into the function the server runs for a conversation. It reads a line, answers it
// and repeats; returning ends the conversation from the server's side. The lambda holds its own
// copy of the script, so the caller's may go out of scope while the server still runs.
LoopbackServer::Script play(Script s) {
  return [s](ServerPeer& peer) {
    peer.send(s.greeting);
    // Zero outside an AUTH LOGIN exchange and 1 once its first 334 is chosen. The client's next
    // line raises it to 2 and gets the second 334; the line after raises it to 3, gets 235 and
    // sets it back to zero.
    int login_step = 0;
    while (auto line = peer.read_line()) {
      const std::string& command = *line;
      // The empty check is needed because every string starts with the empty prefix, and the
      // server would hang up at the first command. With "RCPT TO:<carla" the line is read but gets
      // no reply.
      if (!s.drop_at.empty() && command.starts_with(s.drop_at)) return;
      // Lines inside the LOGIN exchange are base64 answers and not commands, so they are dealt
      // with before the command names are compared.
      if (login_step > 0) {
        peer.send(++login_step == 2 ? "334 UGFzc3dvcmQ6\r\n" : "235 2.7.0 ok\r\n");
        if (login_step == 3) login_step = 0;
        continue;
      }
      if (command.starts_with("EHLO")) {
        peer.send(s.ehlo);
      } else if (command == "QUIT") {
        if (!s.drop_at_quit) peer.send("221 bye\r\n");
        return;
      } else if (command == "DATA" && !s.replies.count("DATA")) {
        peer.send("354 go on\r\n");
        // The body is swallowed here, up to the lone dot, so none of its lines is answered as a
        // command. A script with its own DATA reply, such as "451 later", skips this branch and no
        // body is read.
        while (auto body = peer.read_line())
          if (*body == ".") break;
        peer.send(s.after_data);
      } else {
        std::string reply = "250 ok\r\n";
        // There is no break: when several prefixes match, the last in the map's sorted order wins.
        // A command without a match gets "250 ok".
        for (const auto& [prefix, answer] : s.replies)
          if (command.starts_with(prefix)) reply = answer;
        // Only a 334 opens the exchange. After "502 nope" the step stays zero and the client's
        // next line is read as a command again.
        if (command == "AUTH LOGIN" && reply.starts_with("334")) login_step = 1;
        peer.send(reply);
      }
    }
  };
}

// The command lines the client wrote, in order (the body lines included).
std::vector<std::string> commands(const LoopbackServer& server) {
  std::vector<std::string> out;
  std::string all = server.last_received();
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find("\r\n", at);
    // A last line cut off before its CRLF is still taken; `at` then lands past the end and the
    // loop stops.
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

bool sent(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& l : lines)
    if (l.starts_with(prefix)) return true;
  return false;
}

// Each send() starts a new server with its own script and keeps it in `server`, so a test can look
// at what that conversation received after the answer is back. The next send() replaces it, so
// read the lines before sending again.
class SmtpScripted : public ::testing::Test {
 protected:
  Json send(const Script& s, const mail::ExportMessage& m = letter()) {
    server = std::make_unique<LoopbackServer>(play(s));
    return mail::mail_send(account.fake.app, account.args(server->port(), "none"), m);
  }
  SmtpAccount account;
  std::unique_ptr<LoopbackServer> server;
};

// A dash after the code means more lines follow. The client has to read all three banner lines
// before EHLO, and both lines after the dot before QUIT; otherwise a leftover line would be taken
// for the reply to the next command. The detail keeps only the banner's first line, dash included.
TEST_F(SmtpScripted, SeveralLineBannerAndReplyAfterData) {
  Script s;
  s.greeting = "220-first line\r\n220-second\r\n220 third\r\n";
  s.after_data = "250-queued as 1\r\n250 thanks\r\n";
  Json answer = send(s);
  EXPECT_EQ(answer, (Json{{"ok", true}, {"code", "ok"}, {"detail", "SMTP · 220-first line"}}));
  EXPECT_TRUE(sent(commands(*server), "QUIT"));
}

// Recipients go out as beto, carla, oculto, and the script refuses the second. One refusal gives
// up the whole letter, so the accepted beto gets nothing either, and the conversation still closes
// with QUIT.
TEST_F(SmtpScripted, RecipientRefusedStopsBeforeData) {
  Script s;
  s.replies["RCPT TO:<carla"] = "550 5.1.1 nobody here\r\n";
  Json answer = send(s);
  EXPECT_EQ(answer, (Json{{"ok", false},
                          {"code", "rejected"},
                          {"detail", "«carla@pelmora.test» fue rechazado (550): 5.1.1 nobody here"}}));
  auto lines = commands(*server);
  EXPECT_TRUE(sent(lines, "RCPT TO:<beto@pelmora.test>"));
  EXPECT_FALSE(sent(lines, "RCPT TO:<oculto"));  // nothing after the refusal
  EXPECT_FALSE(sent(lines, "DATA"));
  EXPECT_EQ(lines.back(), "QUIT");
}

// PLAIN goes first when offered. A 504 means the mechanism is not taken, so LOGIN follows if the
// server lists it; a 535 is a verdict on the password, so LOGIN is not tried even though it is
// offered. When neither is listed but some other mechanism is, LOGIN is still tried; without an
// AUTH line nothing is sent.
TEST_F(SmtpScripted, AuthenticationPaths) {
  struct Case {
    const char* name;
    std::string ehlo;
    std::map<std::string, std::string> replies;
    Json answer;  // ok true cases leave the detail unchecked
    // Prefixes of the AUTH lines expected on the wire, in order. Their number must match too, so
    // an extra attempt fails the case.
    std::vector<std::string> auth_commands;
  } cases[] = {
      {"PLAIN 504, LOGIN offered",
       "250-x\r\n250 AUTH PLAIN LOGIN\r\n",
       {{"AUTH PLAIN", "504 5.5.4 no\r\n"}, {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"}},
       true,
       {"AUTH PLAIN AGFuYUBwZWxtb3JhLnRlc3QAY2xhdmUgc2VjcmV0YQ==", "AUTH LOGIN"}},
      {"PLAIN 504, no LOGIN",
       "250-x\r\n250 AUTH PLAIN\r\n",
       {{"AUTH PLAIN", "504 5.5.4 no\r\n"}},
       Json{{"ok", false}, {"code", "auth"}, {"detail", "ningún mecanismo aceptó la clave: 5.5.4 no"}},
       {"AUTH PLAIN"}},
      {"PLAIN 535",
       "250-x\r\n250 AUTH PLAIN LOGIN\r\n",
       {{"AUTH PLAIN", "535 5.7.8 bad\r\n"}},
       Json{{"ok", false}, {"code", "auth"}, {"detail", "5.7.8 bad"}},
       {"AUTH PLAIN"}},
      {"only another mechanism: LOGIN",
       "250-x\r\n250 AUTH CRAM-MD5\r\n",
       {{"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"}},
       true,
       {"AUTH LOGIN"}},
      {"503 counts as authenticated",
       "250-x\r\n250 AUTH=PLAIN\r\n",
       {{"AUTH PLAIN", "503 5.5.1 already\r\n"}},
       true,
       {"AUTH PLAIN"}},
      {"LOGIN not answered 334",
       "250-x\r\n250 AUTH LOGIN\r\n",
       {{"AUTH LOGIN", "502 nope\r\n"}},
       Json{{"ok", false}, {"code", "auth"}, {"detail", "AUTH LOGIN respondió 502: nope"}},
       {"AUTH LOGIN"}},
      {"no AUTH at all",
       "250-x\r\n250 SIZE 100\r\n",
       {},
       Json{{"ok", false},
            {"code", "auth"},
            {"detail", "el servidor no ofrece autenticación: no hay dónde probar la clave"}},
       {}},
  };
  for (const auto& c : cases) {
    Script s;
    s.ehlo = c.ehlo;
    // This replaces the default map, so a case that lets PLAIN succeed has to bring its own reply:
    // without one, AUTH PLAIN would get the general "250 ok", which does not count as success.
    s.replies = c.replies;
    Json answer = send(s);
    // Only the JSON value true equals true; an object compares unequal and goes on to the full
    // comparison.
    if (c.answer == true) EXPECT_EQ(answer["ok"], true) << c.name << answer.dump();
    else EXPECT_EQ(answer, c.answer) << c.name;
    std::vector<std::string> auth;
    for (const auto& l : commands(*server))
      if (l.starts_with("AUTH")) auth.push_back(l);
    // Fatal on purpose: the loop below uses the same index in both lists.
    ASSERT_EQ(auth.size(), c.auth_commands.size()) << c.name;
    for (std::size_t i = 0; i < auth.size(); ++i) EXPECT_TRUE(auth[i].starts_with(c.auth_commands[i])) << c.name;
  }
}

// A proper refusal of the sender, of DATA or of the message leaves the conversation in step, so
// the client says QUIT. A bad greeting, a refused EHLO or a reply that cannot be parsed ends it
// without one. The `quit` field holds that difference for each case.
TEST_F(SmtpScripted, ProtocolFailuresAndRefusals) {
  struct Case {
    const char* name;
    std::function<void(Script&)> change;
    Json answer;
    bool quit;
  } cases[] = {
      {"greeting not 220", [](Script& s) { s.greeting = "554 go away\r\n"; },
       Json{{"ok", false}, {"code", "protocol"}, {"detail", "el saludo no fue 220: 554 go away"}}, false},
      {"continuation with another code", [](Script& s) { s.ehlo = "250-x\r\n251 AUTH PLAIN\r\n"; },
       Json{{"ok", false}, {"code", "protocol"}, {"detail", "respuesta partida rara: 251 AUTH PLAIN"}}, false},
      {"EHLO refused", [](Script& s) { s.ehlo = "502 no EHLO\r\n"; },
       Json{{"ok", false}, {"code", "protocol"}, {"detail", "EHLO respondió 502: no EHLO"}}, false},
      {"sender refused", [](Script& s) { s.replies["MAIL FROM"] = "553 not yours\r\n"; },
       Json{{"ok", false}, {"code", "rejected"}, {"detail", "el remitente fue rechazado (553): not yours"}}, true},
      {"DATA refused", [](Script& s) { s.replies["DATA"] = "451 later\r\n"; },
       Json{{"ok", false}, {"code", "rejected"}, {"detail", "el servidor no aceptó el cuerpo (451): later"}}, true},
      {"message refused", [](Script& s) { s.after_data = "552 5.3.4 too big\r\n"; },
       Json{{"ok", false}, {"code", "rejected"}, {"detail", "el mensaje no fue aceptado (552): 552 5.3.4 too big"}},
       true},
      {"reply without code", [](Script& s) { s.after_data = "queued\r\n"; },
       Json{{"ok", false}, {"code", "protocol"}, {"detail", "respuesta inesperada: queued"}}, false},
  };
  for (auto& c : cases) {
    Script script;
    // Changes apply to a fresh script, so the steps before the one under test all succeed.
    c.change(script);
    Json answer = send(script);
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_EQ(sent(commands(*server), "QUIT"), c.quit) << c.name;
  }
}

// The letter is accepted at the reply to the final dot, so a server that hangs up at QUIT without
// its 221 does not turn a sent letter into a failure.
TEST_F(SmtpScripted, Drops) {
  Script quit;
  quit.drop_at_quit = true;
  EXPECT_EQ(send(quit)["ok"], true);

  // A connection lost in the middle is the connection's failure, and no QUIT follows.
  Script middle;
  middle.drop_at = "RCPT TO:<carla";
  Json answer = send(middle);
  EXPECT_EQ(answer["ok"], false);
  // Either code will do; what matters is that the loss is not reported as sent, nor as "rejected",
  // since the server never answered that recipient.
  EXPECT_TRUE(answer["code"] == "protocol" || answer["code"] == "unreachable") << answer.dump();
  EXPECT_FALSE(sent(commands(*server), "QUIT"));
}

TEST_F(SmtpScripted, LongEhloReadsFortyOneLines) {
  // 45 lines: the reply ends after line 41; the four left over are read as the
  // next reply (to AUTH PLAIN), whose code 250 is then neither success nor refusal.
  Script s;
  s.ehlo = "250-x\r\n250-AUTH PLAIN\r\n";
  for (int i = 3; i <= 44; ++i) s.ehlo += "250-line " + std::to_string(i) + "\r\n";
  s.ehlo += "250 end\r\n";
  Json answer = send(s);
  EXPECT_EQ(answer, (Json{{"ok", false},
                          {"code", "auth"},
                          {"detail", "ningún mecanismo aceptó la clave: line 42 line 43 line 44 end"}}));
}

}  // namespace
}  // namespace pelmora::testing
