/*
 * Pins the texts a mail failure turns into: the clipped detail, the one word for each code, the
 * joined "word: detail" line, and the code and detail made from an errno. The words and sentences
 * are compared exactly, so rewording one breaks a test here. The last test covers the initial
 * response of the XOAUTH2 login.
 */
#include "net/mail_error.h"

#include <gtest/gtest.h>

#include <utility>

namespace pelmora::mail {
namespace {

TEST(ClipDetail, FlattensLineBreaksAndCutsByCharacters) {
  struct Case {
    std::string text;
    std::size_t n;
    std::string expected;
  };
  // CR and LF each become a space, so the first row turns into "ab  cdefg" and is cut after 5
  // characters to "ab  c". The ellipsis comes on top of the limit, and a text of exactly n
  // characters gets none.
  const Case cases[] = {
      {"ab\r\ncdefg", 5, "ab  c\u2026"},
      {"abcde", 5, "abcde"},
      {"", 3, ""},
      {"ñañañ", 4, "ñaña\u2026"},  // characters, not bytes
      {"ñaña", 4, "ñaña"},
      {"a\nb", 10, "a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(clip_detail(c.text, c.n), c.expected) << c.text;
}

TEST(MailErrorCode, EachCodeHasItsOneWireWord) {
  // The table is written by hand, so a new code is checked only once it is added here.
  const std::pair<MailErrorCode, const char*> words[] = {
      {MailErrorCode::config, "config"},     {MailErrorCode::unreachable, "unreachable"},
      {MailErrorCode::timeout, "timeout"},   {MailErrorCode::tls, "tls"},
      {MailErrorCode::protocol, "protocol"}, {MailErrorCode::auth, "auth"},
      {MailErrorCode::oauth, "oauth"},       {MailErrorCode::scope, "scope"},
      {MailErrorCode::missing, "missing"},   {MailErrorCode::rejected, "rejected"},
  };
  for (const auto& [code, word] : words) {
    EXPECT_EQ(mail_error_word(code), word);
    EXPECT_EQ(mail_error_text(mail_error(code, "x")), std::string(word) + ": x");
  }
}

TEST(MailErrorText, JoinsCodeAndDetailClippedTo300) {
  EXPECT_EQ(mail_error_text(mail_error(MailErrorCode::auth, "clave incorrecta")), "auth: clave incorrecta");
  // One character over the limit: 300 stay and the ellipsis follows. The "auth: " in front does
  // not count towards the 300.
  std::string long_detail(301, 'x');
  EXPECT_EQ(mail_error_text(mail_error(MailErrorCode::auth, long_detail)), "auth: " + std::string(300, 'x') + "\u2026");
  MailError e = mail_error(MailErrorCode::timeout, "el servidor no contestó en 15 s");
  EXPECT_STREQ(e.what(), "timeout: el servidor no contestó en 15 s");
  EXPECT_EQ(mail_error_word(e.code), "timeout");
}

TEST(IoFailure, TimeOutsAndOtherErrors) {
  // A socket read that runs out of time reports EAGAIN, which on Linux is the same number as
  // EWOULDBLOCK; ETIMEDOUT comes from TCP itself.
  for (int timed_out : {EAGAIN, EWOULDBLOCK, ETIMEDOUT}) {
    MailError e = io_failure(timed_out);
    EXPECT_EQ(mail_error_word(e.code), "timeout");
    EXPECT_EQ(e.detail, "el servidor no contestó en 15 s");
  }
  MailError reset = io_failure(ECONNRESET);
  EXPECT_EQ(mail_error_word(reset.code), "unreachable");
  EXPECT_EQ(reset.detail, "Connection reset by peer");
  EXPECT_EQ(io_failure(std::string(200, 'z')).detail, std::string(200, 'z'));  // unclipped
}

TEST(HasLineBreak, FindsCrOrLfAnywhere) {
  EXPECT_FALSE(has_line_break("usuario@example.org"));
  EXPECT_TRUE(has_line_break("a\rb"));
  EXPECT_TRUE(has_line_break("a\nb"));
  EXPECT_TRUE(has_line_break("\n"));
  EXPECT_FALSE(has_line_break(""));
}

}  // namespace
}  // namespace pelmora::mail

#include "mail/sasl.h"

namespace pelmora::mail {
namespace {

TEST(Xoauth2, EncodesTheInitialResponse) {
  // "user=u\x01auth=Bearer t\x01\x01": 22 bytes.
  EXPECT_EQ(xoauth2_initial_response("u", "t"), "dXNlcj11AWF1dGg9QmVhcmVyIHQBAQ==");
  // 20 + 1 + 18 + 2 = 41 bytes leave two in the last group of three, hence a single "=" where the
  // 22 bytes above end in two.
  EXPECT_EQ(xoauth2_initial_response("ana@example.org", "ya29.x"),
            "dXNlcj1hbmFAZXhhbXBsZS5vcmcBYXV0aD1CZWFyZXIgeWEyOS54AQE=");
}

}  // namespace
}  // namespace pelmora::mail
