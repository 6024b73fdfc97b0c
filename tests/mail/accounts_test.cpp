// Account checks: the three login probes against Dovecot and aiosmtpd with right
// and wrong passwords, the stored reference, and a scripted IMAP server for the
// answers a real one gives only by accident.
#include <gtest/gtest.h>

#include "auth/credentials.h"
#include "auth/oauth_tokens.h"
#include "commands/mail_accounts.h"
#include "commands/session_identity.h"
#include "imap/imap_fixture.h"
#include "mail/accounts.h"
#include "servers/loopback_server.h"
#include "servers/smtp/smtp_server.h"

namespace pelmora::testing {
namespace {

// Members are built in the order declared, so the temporary folder exists before FakeApp takes its
// path. Each test gets its own keyring and session store through a new FakeApp.
class AccountChecks : public ::testing::Test {
 protected:
  ScopedCertFile trust{test_ca("trusted").ca_file};
  TempDir dir;
  FakeApp fake{dir.path()};
};

// The type is checked first because get<std::string>() throws on a detail that is null or missing
// its text; such an answer simply counts as not matching.
bool starts(const Json& answer, const std::string& prefix) {
  return answer["detail"].is_string() && answer["detail"].get<std::string>().starts_with(prefix);
}

TEST_F(AccountChecks, ImapAndPop3AgainstDovecot) {
  // One Dovecot serves all four cases, since each protocol has a STARTTLS port and a direct TLS
  // port on the same instance.
  DovecotServer dovecot{DovecotOptions{.protocols = {"imap", "pop3"}}};
  struct Case {
    std::string protocol;
    uint16_t port;
    std::string security;
    std::string prefix;
  } cases[] = {{"imap", dovecot.imap_port, "starttls", "IMAP · * OK"},
               {"imap", dovecot.imaps_port, "tls", "IMAP · * OK"},
               {"pop3", dovecot.pop3_port, "starttls", "POP3 · +OK"},
               {"pop3", dovecot.pop3s_port, "tls", "POP3 · +OK"}};
  // The password is stored under a reference so that mail_account_check can look it up by that
  // name, while mail_account_test receives the password itself.
  mail::credential_set(fake.keyring, "account:pelmora", DovecotServer::kPassword);
  for (const auto& c : cases) {
    mail::ServerSettings server{"127.0.0.1", c.port, c.security};
    Json right = mail::mail_account_test(fake.app, c.protocol, server, DovecotServer::kUser, DovecotServer::kPassword);
    EXPECT_EQ(right["ok"], true) << c.protocol << right.dump();
    EXPECT_TRUE(starts(right, c.prefix)) << right.dump();
    Json stored = mail::mail_account_check(fake.app, c.protocol, {server, DovecotServer::kUser, "account:pelmora"});
    // The whole answers are compared, detail included: going through the stored reference must
    // change nothing in what the user is told.
    EXPECT_EQ(stored, right);

    Json wrong = mail::mail_account_test(fake.app, c.protocol, server, DovecotServer::kUser, "wrong");
    EXPECT_EQ(wrong["ok"], false);
    EXPECT_EQ(wrong["code"], "auth") << wrong.dump();
    // The first four characters are "IMAP" or "POP3", so this rules out the protocol label itself
    // and not just the full greeting.
    EXPECT_FALSE(starts(wrong, c.prefix.substr(0, 4)));  // failures carry no protocol prefix
  }
}

TEST_F(AccountChecks, SmtpAgainstAiosmtpd) {
  SmtpServerOptions o;
  o.starttls = true;
  SmtpServer smtp(o);
  mail::ServerSettings server{"127.0.0.1", smtp.port(), "starttls"};
  Json right = mail::mail_account_test(fake.app, "smtp", server, o.user, o.password);
  EXPECT_EQ(right["ok"], true) << right.dump();
  EXPECT_TRUE(starts(right, "SMTP · 220 ")) << right.dump();
  // This count is taken before the wrong password is tried, so the one QUIT belongs to the
  // successful probe.
  EXPECT_EQ(smtp.events("quit").size(), 1u);
  EXPECT_TRUE(smtp.events("message").empty());  // a probe sends nothing
  Json wrong = mail::mail_account_test(fake.app, "smtp", server, o.user, "mala");
  // Comparing the whole object also fixes where the detail begins: at the enhanced status 5.7.8,
  // with no three-digit reply code in front.
  EXPECT_EQ(wrong, (Json{{"ok", false}, {"code", "auth"}, {"detail", "5.7.8 Authentication credentials invalid"}}));
}

TEST_F(AccountChecks, RefusedBeforeConnecting) {
  // Nothing listens on this port, so an attempt to connect would end in "unreachable". Getting
  // "config", "credential" or "auth" instead shows that the refusal came first.
  mail::ServerSettings nowhere{"127.0.0.1", unused_port(), "none"};
  auto config = [](const std::string& detail) { return Json{{"ok", false}, {"code", "config"}, {"detail", detail}}; };
  // A password of spaces only is treated like an empty one, and gets the same answer as the next
  // check.
  EXPECT_EQ(mail::mail_account_test(fake.app, "imap", nowhere, "u", "   "), config("falta la clave"));
  EXPECT_EQ(mail::mail_account_test(fake.app, "imap", nowhere, "u", ""), config("falta la clave"));
  // With its line break, this user name would reach the server as two POP3 lines, the second one a
  // DELE command.
  EXPECT_EQ(mail::mail_account_test(fake.app, "pop3", nowhere, "u\r\nDELE 1", "p"),
            config("el usuario o la credencial tienen un salto de línea"));
  // Protocol names are matched by case, so "IMAP" is unknown where "imap" is accepted.
  EXPECT_EQ(mail::mail_account_test(fake.app, "IMAP", nowhere, "u", "p"), config("protocolo desconocido: IMAP"));
  EXPECT_EQ(mail::mail_account_check(fake.app, "imap", {nowhere, "u", " "}),
            config("el buzón no tiene referencia de credencial"));
  // A reference that is present but has nothing stored under it gets its own code, "credential",
  // unlike the blank reference above, which is "config".
  Json missing = mail::mail_account_check(fake.app, "imap", {nowhere, "u", "account:nadie"});
  EXPECT_EQ(missing["code"], "credential");

  mail::Tokens t;
  t.provider = "microsoft";
  t.client_id = "c";
  t.access_token = "tok";
  // The token is good for another hour, so expiry cannot be the cause of the refusal; it comes
  // from pairing POP3 with an OAuth reference.
  t.expires_at = mail::unix_now() + 3600;
  mail::credential_set(fake.keyring, "oauth:microsoft:ana@x", mail::serialize_tokens(t));
  EXPECT_EQ(mail::mail_account_check(fake.app, "pop3", {nowhere, "ana@x", "oauth:microsoft:ana@x"}),
            (Json{{"ok", false},
                  {"code", "auth"},
                  {"detail", "POP3 no entra con un token de OAuth: elegí IMAP, o una contraseña de aplicación"}}));
  // The control for this test: with valid input the same settings do get as far as connecting, and
  // fail there.
  EXPECT_EQ(mail::mail_account_test(fake.app, "imap", nowhere, "u", "p")["code"], "unreachable");
}

// A scripted IMAP server: the greeting, then one answer for the a2 command; the LOGOUT of a
// kept session is answered.
LoopbackServer::Script imap_script(std::string greeting, std::vector<std::string> after_login) {
  // Captures by value, because the returned script runs after this function's parameters are gone.
  return [=](ServerPeer& peer) {
    peer.send(greeting + "\r\n");
    // Ends when the client closes the connection. Lines that match no branch get no answer and the
    // loop reads on.
    while (auto line = peer.read_line()) {
      if (line->starts_with("a2 ")) {
        for (const auto& l : after_login) peer.send(l + "\r\n");
      } else if (line->starts_with("a3 LOGOUT")) {
        // A probe that does not keep its session sends this form. The script ends without a reply,
        // so the probe has to manage without one.
        return;
      } else if (line->starts_with("A1 LOGOUT")) {
        peer.send("* BYE\r\nA1 OK bye\r\n");
        return;
      }
    }
  };
}

TEST_F(AccountChecks, ImapScriptedAnswers) {
  // None of these lines is tagged a2, and the script then goes back to reading, so the probe must
  // give up without a tagged answer or a closed connection.
  std::vector<std::string> many(45, "* OK still here");
  struct Case {
    const char* name;
    std::string greeting;
    std::vector<std::string> after_login;
    Json answer;
    // Set only for the two cases whose login answers carry a capability list. The PREAUTH case
    // also succeeds, but without capabilities, and its session is not kept.
    bool kept = false;  // the session stays signed in for the account's next call
  } cases[] = {
      {"PREAUTH still logs in",
       "* PREAUTH hi",
       {"a2 OK in"},
       Json{{"ok", true}, {"code", "ok"}, {"detail", "IMAP · * PREAUTH hi"}}},
      {"capabilities told with the login's OK",
       "* OK hi",
       {"a2 OK [CAPABILITY IMAP4rev1 UIDPLUS] in"},
       Json{{"ok", true}, {"code", "ok"}, {"detail", "IMAP · * OK hi"}},
       true},
      {"capabilities told before the login's OK",
       "* OK hi",
       {"* CAPABILITY IMAP4rev1 IDLE", "a2 OK in"},
       Json{{"ok", true}, {"code", "ok"}, {"detail", "IMAP · * OK hi"}},
       true},
      {"tagged NO",
       "* OK hi",
       {"a2 NO [AUTHENTICATIONFAILED] no"},
       Json{{"ok", false}, {"code", "auth"}, {"detail", "a2 NO [AUTHENTICATIONFAILED] no"}}},
      {"other status",
       "* OK hi",
       {"a2 MAYBE later"},
       Json{{"ok", false}, {"code", "protocol"}, {"detail", "a2 MAYBE later"}}},
      {"45 untagged lines", "* OK hi", many,
       Json{{"ok", false}, {"code", "protocol"}, {"detail", "el servidor no contestó al comando a2"}}},
      {"BYE",
       "* OK hi",
       {"* BYE shutting down"},
       Json{{"ok", false}, {"code", "protocol"}, {"detail", "el servidor se despidió: * BYE shutting down"}}},
      {"bad greeting",
       "+OK pop3 here",
       {},
       Json{{"ok", false}, {"code", "protocol"}, {"detail", "el saludo no fue OK: +OK pop3 here"}}},
  };
  for (const auto& c : cases) {
    // A new server for each case gives the session a new port as well as a new script.
    LoopbackServer server(imap_script(c.greeting, c.after_login));
    mail::ServerSettings settings{"127.0.0.1", server.port(), "none"};
    // The quote inside the password checks the escaping: p"w must travel as "p\"w" in the LOGIN
    // line looked for below.
    Json answer = mail::mail_account_test(fake.app, "imap", settings, "ana", "p\"w");
    EXPECT_EQ(answer, c.answer) << c.name;
    // The count can be compared with exactly 1 or 0 because each round releases its place before
    // the next one starts. The release must also come before the received text is read, as a kept
    // session sends its LOGOUT only then.
    EXPECT_EQ(fake.states.imap_sessions.kept_count(), c.kept ? 1u : 0u) << c.name;
    // A kept session says LOGOUT when it ends; the others said it at once.
    fake.states.imap_sessions.release_place(mail::session_place("imap", settings, "ana"));
    // Only successful cases are searched for LOGIN and LOGOUT: after a bad greeting, for instance,
    // the probe has no reason to send either.
    if (c.answer["ok"] == true) {
      std::string sent = server.last_received();
      EXPECT_NE(sent.find("a2 LOGIN \"ana\" \"p\\\"w\"\r\n"), std::string::npos) << sent;
      EXPECT_NE(sent.find(c.kept ? "A1 LOGOUT\r\n" : "a3 LOGOUT\r\n"), std::string::npos) << c.name << sent;
    }
  }
}

}  // namespace
}  // namespace pelmora::testing
