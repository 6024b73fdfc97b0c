// The pieces of SMTP sending that need no server: dot-stuffing, the EHLO domain,
// AUTH mechanisms, and the checks that refuse a message before any connection.
#include <gtest/gtest.h>

#include "commands/mail_smtp.h"
#include "mail/smtp.h"
#include "servers/loopback_server.h"
#include "smtp/smtp_fixture.h"

namespace pelmora::testing {
namespace {

// A dot at the start of a line gets one more dot in front, while a dot elsewhere, as in "no.aca",
// stays single. Then comes the end mark, whose first CRLF is shared with the text when the text
// already ends in one. So "a" and "a\r\n" give the same bytes, and "." becomes "..\r\n.\r\n",
// which the server cannot take for an early end.
TEST(SmtpPieces, DotStuffing) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\r\n.\r\n"},
      {"a", "a\r\n.\r\n"},
      {"a\r\n", "a\r\n.\r\n"},
      {".", "..\r\n.\r\n"},
      {".hola\r\n..dos\r\nno.aca\r\n", "..hola\r\n...dos\r\nno.aca\r\n.\r\n"},
      {"x\n.y", "x\n..y\r\n.\r\n"},  // a bare LF also starts a line
      {"a\r\n.\r\n.", "a\r\n..\r\n..\r\n.\r\n"},
      {"\n\n.", "\n\n..\r\n.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(mail::dot_stuff(c.in), c.out) << c.in;
}

// What follows the last "@" counts, trimmed and in lower case: "ana@x@ Mail.Example " gives
// "mail.example". A user with no domain, an empty one or one with an inner space falls back to
// "localhost", so EHLO still carries a single word.
TEST(SmtpPieces, EhloDomain) {
  struct Case {
    std::string user, domain;
  } cases[] = {
      {"ana@Pelmora.TEST", "pelmora.test"},
      {"ana@x@ Mail.Example ", "mail.example"},
      {"ana", "localhost"},
      {"ana@", "localhost"},
      {"ana@mail example", "localhost"},
  };
  for (const auto& c : cases) EXPECT_EQ(mail::ehlo_domain(c.user), c.domain) << c.user;
}

// Input is the EHLO reply without its codes, one keyword per line. "AUTH=" and "AUTH " are both
// read, in either case and with spaces around; LOGIN, offered twice here, is listed once, at its
// first place.
TEST(SmtpPieces, AuthMechanisms) {
  EXPECT_EQ(mail::parse_auth_mechanisms("smtp.example\nAUTH=LOGIN\n auth login plain \nSIZE 100"),
            (std::vector<std::string>{"LOGIN", "PLAIN"}));
  // AUTHX is another keyword, so the PLAIN behind it must not join the list.
  EXPECT_EQ(mail::parse_auth_mechanisms("x\nAUTH XOAUTH2 OAUTHBEARER\nAUTHX PLAIN"),
            (std::vector<std::string>{"XOAUTH2", "OAUTHBEARER"}));
  EXPECT_TRUE(mail::parse_auth_mechanisms("x\nAUTH\nSTARTTLS").empty());
}

// Every refusal here comes before a connection: the port behind it refuses, so a
// connection attempt would show as "unreachable".
TEST(SmtpPieces, RefusedBeforeConnecting) {
  SmtpAccount account;
  auto nowhere = account.args(unused_port(), "none");
  struct Case {
    const char* name;
    std::function<void(mail::ExportMessage&)> change;
    std::string detail;
  } cases[] = {
      {"blank recipients",
       [](auto& m) {
         // All the lists have to be emptied or blanked, because one usable address left in any of
         // them would let the letter go on to the connection.
         m.to = {{std::nullopt, "   "}};
         m.cc.clear();
         m.bcc = {{std::nullopt, ""}};
       },
       "el correo no tiene destinatarios"},
      {"no sender", [](auto& m) { m.from.email = "  "; }, "el correo no tiene un remitente válido"},
      {"sender with a line break", [](auto& m) { m.from.email = "ana@x\r\nRCPT TO:<y@z>"; },
       "el correo no tiene un remitente válido"},
      {"recipient with a line break",
       [](auto& m) {
         // The detail shows the line break as a space, so the quoted address stays on one line of
         // the answer.
         m.cc = {{std::nullopt, "c@x\nDATA"}};
       },
       "la dirección «c@x DATA» tiene un salto de línea"},
      {"recipient closing the brackets",
       [](auto& m) {
         // RCPT puts the address between angle brackets: a ">" inside would close it early and
         // turn the rest into parameters of the command.
         m.bcc = {{std::nullopt, "a@x> NOTIFY=NEVER"}};
       },
       "la dirección «a@x> NOTIFY=NEVER» tiene caracteres que no van en un sobre"},
      {"recipient with inner space",
       [](auto& m) {
         m.to = {{std::nullopt, "be to@x"}};
       },
       "la dirección «be to@x» tiene caracteres que no van en un sobre"},
  };
  for (const auto& c : cases) {
    // A fresh letter for each case, so one case's bad address cannot cause the next one's refusal.
    auto m = letter();
    c.change(m);
    Json answer = mail::mail_send(account.fake.app, nowhere, m);
    EXPECT_EQ(answer, (Json{{"ok", false}, {"code", "config"}, {"detail", c.detail}})) << c.name;
  }
}

// The checks run from the reference to the secret and then to the connection: blank reference,
// nothing stored under it, blank secret, secret with a line break. Only a letter that gets past
// them reaches the closed port.
TEST(SmtpPieces, CredentialChecks) {
  SmtpAccount account;
  auto nowhere = account.args(unused_port(), "none");
  EXPECT_EQ(mail::mail_send(account.fake.app, account.args(unused_port(), "none", "  "), letter())["detail"],
            "el buzón no tiene referencia de credencial");
  // A reference with nothing stored is a configuration problem of the account.
  Json missing = mail::mail_send(account.fake.app, account.args(unused_port(), "none", "account:nadie@x"), letter());
  EXPECT_EQ(missing["code"], "credential");
  EXPECT_EQ(missing["detail"], "el llavero no tiene la clave de este buzón");

  // Three spaces count as no secret, and the code is "config", unlike the "credential" of a
  // reference that has nothing stored.
  mail::credential_set(account.fake.keyring, "account:espacios@x", "   ");
  EXPECT_EQ(mail::mail_send(account.fake.app, account.args(unused_port(), "none", "account:espacios@x"), letter()),
            (Json{{"ok", false}, {"code", "config"}, {"detail", "falta la clave"}}));
  mail::credential_set(account.fake.keyring, "account:salto@x", "a\nb");
  EXPECT_EQ(
      mail::mail_send(account.fake.app, account.args(unused_port(), "none", "account:salto@x"), letter())["detail"],
      "el usuario o la credencial tienen un salto de línea");
  // With everything in order the connection is tried, and refused.
  EXPECT_EQ(mail::mail_send(account.fake.app, nowhere, letter())["code"], "unreachable");
}

}  // namespace
}  // namespace pelmora::testing
