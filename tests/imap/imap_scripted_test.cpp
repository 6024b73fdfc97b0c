// The IMAP session and commands against a scripted server: the Gmail extension,
// greetings, refusals, literals, XOAUTH2.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>

#include "app/command_error.h"
#include "commands/mail_imap.h"
#include "fakes/fake_app.h"
#include "fakes/test_support.h"
#include "imap/fake_imap_server.h"
#include "mail/imap/imap_folders.h"
#include "mail/imap/imap_parts.h"
#include "mail/imap/imap_session.h"
#include "mail/imap/imap_syntax.h"
#include "net/connection.h"
#include "net/mail_error.h"

namespace pelmora::testing {
namespace {

using mail::ImapCredential;
using mail::MailError;

mail::ServerSettings plain(const FakeImapServer& s) { return {"127.0.0.1", s.port(), "none"}; }
const ImapCredential kPassword{ImapCredential::Kind::Password, "pw"};

// Turns the outcome into one string, so a test checks the kind of error and its text together.
// Only MailError is caught; any other exception escapes and fails the test.
std::string login_failure(const mail::ServerSettings& server, const std::string& user, const ImapCredential& c) {
  try {
    mail::imap_login(server, user, c);
  } catch (const MailError& e) {
    return mail::mail_error_text(e);
  }
  return "(no failure)";
}

// Builds a rule that answers commands starting with the prefix. Returning false leaves the command
// to the next rule or to the server's own answer; true says it has been dealt with. The lines go
// out before the tagged completion, since the client stops reading there.
FakeImapServer::Rule answer(const std::string& prefix, std::vector<std::string> lines,
                            std::string completion = "OK done") {
  // Copies are captured because the rule is kept by the server after this call returns; references
  // to the parameters would dangle.
  return [=](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (!command.starts_with(prefix)) return false;
    for (const auto& l : lines) FakeImapServer::reply(peer, l);
    FakeImapServer::reply(peer, tag + " " + completion);
    return true;
  };
}

TEST(ImapSessionScripted, GreetingCapabilitiesAndPreauth) {
  FakeImapServer lower("* ok [CAPABILITY IMAP4rev1 UIDPLUS X-GM-EXT-1] ready");
  // The refusal leaves the greeting as the only source of capabilities for this session.
  lower.rules.push_back(answer("CAPABILITY", {}, "BAD not now"));
  auto session = mail::imap_login(plain(lower), "u", kPassword);
  EXPECT_TRUE(session.uidplus);  // a failed CAPABILITY keeps the greeting's words
  EXPECT_TRUE(session.gmail);
  EXPECT_EQ(lower.commands(), (std::vector<std::string>{"LOGIN \"u\" \"pw\"", "CAPABILITY"}));

  // PREAUTH means the connection is already authenticated, so the command list below must hold no
  // LOGIN.
  FakeImapServer preauth("* PREAUTH ready");
  preauth.capability = "IMAP4rev1 X-GM-EXT-1";
  auto pre = mail::imap_login(plain(preauth), "u", kPassword);
  EXPECT_FALSE(pre.uidplus);
  EXPECT_TRUE(pre.gmail);
  EXPECT_EQ(preauth.commands(), std::vector<std::string>{"CAPABILITY"});

  // BYE in place of a greeting ends the attempt, and the server's line becomes the error text.
  FakeImapServer bye("* BYE too many connections");
  EXPECT_EQ(login_failure(plain(bye), "u", kPassword), "protocol: * BYE too many connections");
}

TEST(ImapSessionScripted, LoginRefusalsAndChecks) {
  FakeImapServer server;
  server.rules.push_back(answer("LOGIN", {}, "NO [AUTHENTICATIONFAILED] Invalid credentials"));
  // LOGIN is the first command, hence tag A1. With a password CAPABILITY follows as A2, so the
  // first command after login has tag A3 throughout these tests.
  EXPECT_EQ(login_failure(plain(server), "u", kPassword), "auth: A1 NO [AUTHENTICATIONFAILED] Invalid credentials");
  EXPECT_EQ(login_failure(plain(server), "u", {ImapCredential::Kind::Password, "  "}), "config: falta la clave");
  EXPECT_EQ(login_failure(plain(server), "u\n", kPassword), "config: el usuario o la clave tienen un salto de línea");
  // Three attempts but one session: the blank password and the line break in the user are refused
  // before a connection is opened. A line break let through would end the LOGIN line early.
  EXPECT_EQ(server.sessions(), 1);

  FakeImapServer starttls;
  starttls.rules.push_back(answer("STARTTLS", {}, "BAD no TLS here"));
  // The mode is accepted in mixed case. A refused STARTTLS ends the login with a tls error instead
  // of going on without encryption.
  EXPECT_EQ(login_failure({"127.0.0.1", starttls.port(), "StartTLS"}, "u", kPassword),
            "tls: el servidor no aceptó STARTTLS: A1 BAD no TLS here");
}

TEST(ImapSessionScripted, LoginThatTimesOutIsAnAuthFailure) {
  // The override takes no session, so it holds for later connections too. It only shortens the
  // wait: the expected text still says 15 s.
  mail::set_io_timeout_for_tests(std::chrono::milliseconds(200));
  FakeImapServer silent;
  // Returning true without a reply marks LOGIN as handled, so the client is left waiting until its
  // timeout.
  silent.rules.push_back([](ServerPeer&, const std::string&, const std::string& c) { return c.starts_with("LOGIN"); });
  EXPECT_EQ(login_failure(plain(silent), "u", kPassword), "auth: el servidor no contestó en 15 s");
  // EXPECT_EQ lets the test run on after a mismatch, so this reset is reached and the 200 ms do
  // not leak into the next tests.
  mail::set_io_timeout_for_tests(std::chrono::milliseconds(0));
}

TEST(ImapSessionScripted, Xoauth2) {
  const ImapCredential token{ImapCredential::Kind::AccessToken, "tok"};
  // The default capabilities do not offer XOAUTH2, and the client says so itself instead of trying
  // the token.
  FakeImapServer none;
  EXPECT_EQ(login_failure(plain(none), "u@x", token),
            "auth: el servidor no ofrece XOAUTH2: este buzón necesita una contraseña de aplicación");

  FakeImapServer ok;
  ok.capability = "IMAP4rev1 AUTH=XOAUTH2";
  std::string sent;
  ok.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& command) {
    // The whole command is compared: the token must not travel on this line but on the next one,
    // after the server's "+".
    if (command != "AUTHENTICATE XOAUTH2") return false;
    FakeImapServer::reply(peer, "+ ");
    // Filled before the tagged OK is sent, so it can be read as soon as imap_login returns.
    sent = peer.read_line().value_or("");
    FakeImapServer::reply(peer, "* CAPABILITY IMAP4rev1");
    FakeImapServer::reply(peer, tag + " OK welcome");
    return true;
  });
  mail::imap_login(plain(ok), "u@x", token);
  EXPECT_EQ(sent, "dXNlcj11QHgBYXV0aD1CZWFyZXIgdG9rAQE=");

  FakeImapServer refused;
  refused.capability = "IMAP4rev1 AUTH=XOAUTH2";
  // Three outcomes stay apart: "(none)" if the second challenge was never reached, "(closed)" if
  // the client hung up, and an empty string for the blank line that is expected.
  std::string after_challenge = "(none)";
  refused.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (command != "AUTHENTICATE XOAUTH2") return false;
    FakeImapServer::reply(peer, "+");
    peer.read_line();
    FakeImapServer::reply(peer, "+ eyJzdGF0dXMiOiI0MDEifQ==");  // the error challenge
    // The tagged NO is sent only after this read. A client that did not answer the challenge would
    // wait for a completion while the server waits for its line.
    after_challenge = peer.read_line().value_or("(closed)");
    FakeImapServer::reply(peer, tag + " NO [AUTHENTICATIONFAILED] bad token");
    return true;
  });
  // With a token CAPABILITY goes first as A1, to learn whether XOAUTH2 is offered, so AUTHENTICATE
  // is A2.
  EXPECT_EQ(login_failure(plain(refused), "u@x", token), "auth: A2 NO [AUTHENTICATIONFAILED] bad token");
  EXPECT_EQ(after_challenge, "");

  FakeImapServer no_plus;
  no_plus.capability = "IMAP4rev1 AUTH=XOAUTH2";
  no_plus.rules.push_back(answer("AUTHENTICATE", {}, "BAD nope"));
  // A refusal before any "+" counts as a protocol error, not as a rejected token.
  EXPECT_EQ(login_failure(plain(no_plus), "u@x", token), "protocol: A2 BAD nope");
}

TEST(ImapSessionScripted, ResponsesWithLiterals) {
  FakeImapServer server;
  server.rules.push_back([](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (command != "NOOP") return false;
    // The five bytes are a, b, CR, LF and c. Reading must go by the count: splitting at the line
    // break would cut the literal in two.
    peer.send("* 1 FETCH (BODY[] {5+}\r\nab\r\nc)\r\n");
    peer.send("* 2 FETCH (BODY[] {0}\r\n)\r\n");
    peer.send("* 3 FETCH (X {abc})\r\n");
    peer.send(tag + " ok fine\r\n");
    return true;
  });
  auto session = mail::imap_login(plain(server), "u", kPassword);
  auto lines = mail::imap_command(session, "NOOP");
  // Each literal gives two entries, the announcing line with its bytes and the ")" after it. Two
  // literals make four, then come the {abc} line and the completion.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].text, "* 1 FETCH (BODY[] {5+}<literal>");
  EXPECT_EQ(lines[0].literal, "ab\r\nc");
  EXPECT_EQ(lines[1].text, ")");
  // This holds only for a literal that is present and empty; an absent one would not compare equal
  // to "".
  EXPECT_EQ(lines[2].literal, "");
  EXPECT_EQ(lines[4].text, "* 3 FETCH (X {abc})");
  EXPECT_FALSE(lines[4].literal);
  EXPECT_EQ(lines[5].text, "A3 ok fine");
}

TEST(ImapSessionScripted, TagIsComparedExactly) {
  FakeImapServer server;
  server.rules.push_back([](ServerPeer& peer, const std::string&, const std::string& command) {
    if (command != "NOOP") return false;
    // "a3" differs from "A3" only in case. Taken as the completion, it would end the response
    // after one line and leave the real one to be read as part of the next answer.
    peer.send("a3 ok not mine\r\nA3 OK mine\r\n");
    return true;
  });
  auto session = mail::imap_login(plain(server), "u", kPassword);
  auto lines = mail::imap_command(session, "NOOP");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "A3 OK mine");
}

// Another client marking letter 2 read while the fetch runs: the server tells its new
// flags, UID included, ahead of the answers. That update is not letter 2's answer.
TEST(ImapSessionScripted, FlagsUpdateDuringFetchIsNotTheAnswer) {
  // Sends its line and still returns false, so the fetch is answered as usual afterwards. It has
  // to come before the rule that returns true. The update has a UID and flags but no body, which
  // is what sets it apart from an answer.
  auto flags_update_first = [](ServerPeer& peer, const std::string&, const std::string& command) {
    if (command.starts_with("UID FETCH")) FakeImapServer::reply(peer, "* 2 FETCH (UID 2 MODSEQ (9) FLAGS (\\Seen))");
    return false;
  };
  // With BINARY the structures come first; plain text letters then come whole.
  auto structures = [](ServerPeer& peer, const std::string& tag, const std::string& command) {
    // Only the fetch that asks for structures is caught here; the later fetch of the letters falls
    // through to the server's own answers.
    if (!command.ends_with("(UID FLAGS RFC822.SIZE BODYSTRUCTURE)")) return false;
    for (int uid = 1; uid <= 3; ++uid)
      FakeImapServer::reply(peer, "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) +
                                      " FLAGS () RFC822.SIZE 30 BODYSTRUCTURE "
                                      "(\"text\" \"plain\" (\"charset\" \"utf-8\") NIL NIL \"7bit\" 6 1))");
    FakeImapServer::reply(peer, tag + " OK done");
    return true;
  };
  for (const char* capability : {"IMAP4rev1 UIDPLUS", "IMAP4rev1 UIDPLUS BINARY"}) {
    SCOPED_TRACE(capability);
    FakeImapServer server;
    server.capability = capability;
    server.rules.push_back(flags_update_first);
    server.rules.push_back(structures);
    auto session = mail::imap_login(plain(server), "u", kPassword);
    std::vector<std::string> subjects;
    // Messages arrive one by one through the callback, and the return value lists the UIDs that
    // got no answer. Taking the update for letter 2 would lose or spoil "fake 2".
    auto missing = mail::imap_fetch_messages_each(session, "INBOX", 7, {1, 2, 3},
                                                  [&](mail::ImapMessage&& m) { subjects.push_back(m.parsed.subject); });
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(subjects, (std::vector<std::string>{"fake 1", "fake 2", "fake 3"}));

    // Opening one letter (an attachment, say) meets the same update.
    EXPECT_EQ(mail::imap_fetch_one(session, "INBOX", 2).subject, "fake 2");
  }
}

// The commands, through a FakeApp whose keyring holds the password.
class ImapScripted : public ::testing::Test {
 protected:
  // The key must be the one args() passes as its last field, or the commands would find no
  // password.
  void SetUp() override { fake.keyring.set("Pelmora", "account:ana@x", "pw"); }
  mail::MailServerArgs args() { return {{"127.0.0.1", server.port(), "none"}, "ana@x", "account:ana@x"}; }
  FakeImapServer server;
  // Declared before the app, which is built from its path: members are constructed in this order
  // and destroyed in reverse, so the directory outlives the app.
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST_F(ImapScripted, GmailInboxProbe) {
  server.capability = "IMAP4rev1 X-GM-EXT-1";
  server.list = {R"((\HasNoChildren) "/" "INBOX")", R"((\HasChildren \Noselect) "/" "[Gmail]")",
                 R"((\HasNoChildren \All) "/" "[Gmail]/Todos")"};
  server.search = "4 5 6";
  server.rules.push_back(answer("UID FETCH 1:* (UID X-GM-LABELS)",
                                {R"(* 1 FETCH (UID 4 X-GM-LABELS ("\\Inbox")))", R"(* 2 FETCH (UID 5 X-GM-LABELS ()))",
                                 R"(* 3 FETCH (UID 6 X-GM-LABELS (\Inbox Work)))"}));
  Json result = Json::parse(mail::mail_imap_sync(fake.app, args(), {}, {"[gmail]/todos"}, {}, false).text);
  ASSERT_EQ(result["folders"].size(), 1u);
  const Json& inbox = result["folders"][0];
  // UID 5 has no inbox label, so it is absent here, yet its message is still fetched with the
  // other two.
  EXPECT_EQ(inbox["inboxUids"], (Json{4, 6}));
  EXPECT_EQ(inbox["messages"].size(), 3u);
  EXPECT_EQ(inbox["messages"][0]["parsed"]["subject"], "fake 4");

  // Nothing new and no probe asked: no probe and no message fetched; only the flags of
  // what the cursor holds.
  std::size_t before = server.commands().size();
  // The cursor stands at 6, the highest UID in the search answer, so there is nothing new to
  // fetch.
  Json quiet =
      Json::parse(mail::mail_imap_sync(fake.app, args(), {{"INBOX", 7, 6}}, {"[Gmail]/Todos"}, {}, false).text);
  EXPECT_FALSE(quiet["folders"][0].contains("inboxUids"));
  auto commands = server.commands();
  // The command list goes on growing across sessions, so the check starts after the commands of
  // the first sync.
  for (std::size_t i = before; i < commands.size(); ++i) {
    if (commands[i].starts_with("UID FETCH")) {
      EXPECT_EQ(commands[i], "UID FETCH 1:6 (UID FLAGS)");
    }
  }

  // The last argument asks for the probe even though no message is new.
  Json asked = Json::parse(mail::mail_imap_sync(fake.app, args(), {{"INBOX", 7, 6}}, {"[Gmail]/Todos"}, {}, true).text);
  EXPECT_EQ(asked["folders"][0]["inboxUids"], (Json{4, 6}));
}

TEST_F(ImapScripted, NoLabelsWithoutTheGmailExtension) {
  // The probe is asked for here too, but without X-GM-EXT-1 among the capabilities no label
  // command may be sent.
  Json result = Json::parse(mail::mail_imap_sync(fake.app, args(), {}, {}, {}, true).text);
  EXPECT_FALSE(result["folders"][0].contains("inboxUids"));
  for (const auto& c : server.commands()) EXPECT_EQ(c.find("X-GM-LABELS"), std::string::npos) << c;
}

TEST_F(ImapScripted, GmailArchive) {
  server.capability = "IMAP4rev1 X-GM-EXT-1";
  EXPECT_EQ(mail::mail_imap_archive(fake.app, args(), "INBOX", {7}), true);
  // Archiving takes the inbox label off; nothing is copied, flagged as deleted or expunged.
  EXPECT_EQ(server.commands().back(), "UID STORE 7 -X-GM-LABELS (\\Inbox)");
  EXPECT_EQ(mail::mail_imap_archive(fake.app, args(), "INBOX", {}), true);
  EXPECT_EQ(server.commands().back(), "CAPABILITY");  // no SELECT for nothing

  FakeImapServer other;
  mail::MailServerArgs m = args();
  m.server.port = other.port();
  // False tells the caller that nothing was archived. The commands show that the decision is made
  // from the capabilities, before any folder is selected.
  EXPECT_EQ(mail::mail_imap_archive(fake.app, m, "INBOX", {7}), false);
  EXPECT_EQ(other.commands(), (std::vector<std::string>{"LOGIN \"ana@x\" \"pw\"", "CAPABILITY"}));
}

TEST_F(ImapScripted, TaggedRefusalsFailWithTheLine) {
  server.rules.push_back(answer("SELECT", {}, "NO [NONEXISTENT] Unknown Mailbox"));
  EXPECT_EQ(failure_of([&] { mail::mail_imap_older(fake.app, args(), "Nada", 0, 0); }),
            "protocol: A3 NO [NONEXISTENT] Unknown Mailbox");
  // Without this the SELECT refusal would still apply and the copy would never be reached. Each
  // call logs in anew and its tags restart, so SELECT is A3 and UID COPY is A4.
  server.rules.clear();
  server.rules.push_back(answer("UID COPY", {}, "BAD [CLIENTBUG] bad"));
  EXPECT_EQ(failure_of([&] { mail::mail_imap_move(fake.app, args(), "INBOX", "X", {1}); }),
            "protocol: A4 BAD [CLIENTBUG] bad");
}

TEST_F(ImapScripted, MoveAnswersTheFirstCopyUid) {
  struct Case {
    std::string completion;
    uint32_t answer;
  } cases[] = {{"OK [COPYUID 38 4,9 112,113] Done", 112}, {"OK [COPYUID 38 4:5 112:113] Done", 0}, {"OK Done", 0}};
  for (const auto& c : cases) {
    // Replaces the rule instead of adding one, or the completion of the first case would keep
    // answering.
    server.rules = {answer("UID COPY", {}, c.completion)};
    // 0 means that the new UID is unknown, not that the move failed: the three commands below are
    // sent in that case too.
    EXPECT_EQ(mail::mail_imap_move(fake.app, args(), "INBOX", "Archivo", {4, 9}), c.answer) << c.completion;
    auto commands = server.commands();
    ASSERT_GE(commands.size(), 3u);
    // The copy comes first, so a refused copy leaves the originals untouched. UID EXPUNGE names
    // its UIDs, while a plain EXPUNGE would also remove other messages already marked as deleted.
    EXPECT_EQ(commands[commands.size() - 3], "UID COPY 4,9 \"Archivo\"");
    EXPECT_EQ(commands[commands.size() - 2], "UID STORE 4,9 +FLAGS (\\Deleted)");
    EXPECT_EQ(commands[commands.size() - 1], "UID EXPUNGE 4,9");
  }
}

TEST_F(ImapScripted, StoreSendsNothingForNoFlags) {
  mail::mail_imap_store(fake.app, args(), "INBOX", {4, 9}, {"\\Seen"}, false);
  EXPECT_EQ(server.commands().back(), "UID STORE 4,9 -FLAGS (\\Seen)");
  mail::mail_imap_store(fake.app, args(), "INBOX", {4, 9}, {}, true);
  // The folder is still selected, but an empty flag list produces no UID STORE.
  EXPECT_EQ(server.commands().back(), "SELECT \"INBOX\"");
}

TEST_F(ImapScripted, AppendWaitsForTheContinuation) {
  std::string received;
  server.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (!command.starts_with("APPEND")) return false;
    FakeImapServer::reply(peer, "+ Ready for literal data");
    // Reads by count, as the text has a line break inside: a line read would stop after "ab".
    received = peer.read_bytes(5);
    // Takes the line end that closes the command after the literal; left unread, it would look
    // like a further command.
    peer.read_line();
    FakeImapServer::reply(peer, tag + " OK [APPENDUID 38 4521] APPEND completed");
    return true;
  });
  EXPECT_EQ(mail::mail_imap_append(fake.app, args(), "Enviados", "ab\r\nc", {"\\Seen"}), 4521u);
  EXPECT_EQ(received, "ab\r\nc");
  // Index 2 comes right after LOGIN and CAPABILITY: appending needs no SELECT. The size is in
  // bytes, CR and LF included, hence 5.
  EXPECT_EQ(server.commands()[2], "APPEND \"Enviados\" (\\Seen) {5}");

  // Refused without a "+", so the client must stop and keep the three bytes back; the server would
  // otherwise read them as a command.
  server.rules = {answer("APPEND", {}, "NO [TRYCREATE] no such mailbox")};
  EXPECT_EQ(failure_of([&] { mail::mail_imap_append(fake.app, args(), "X", "abc", {}); }),
            "protocol: A3 NO [TRYCREATE] no such mailbox");
  EXPECT_EQ(server.commands().back(), "APPEND \"X\" () {3}");
}

TEST_F(ImapScripted, SearchAnswerLongerThanOneMebibyte) {
  std::string search;
  for (uint32_t uid = 1; uid <= 200000; ++uid) search += (uid > 1 ? " " : "") + std::to_string(uid);
  // Guards the premise: the numbers take 1088895 digits and 199999 spaces, 1288894 bytes in one
  // line. With fewer UIDs the test would pass without testing a long line.
  ASSERT_GT(search.size(), 1048576u);
  server.search = search;
  // The cursor is already at the last UID, so the long listing is read but no message is fetched.
  Json result = Json::parse(mail::mail_imap_sync(fake.app, args(), {{"INBOX", 7, 200000}}, {}, {}, false).text);
  const Json& uids = result["folders"][0]["uids"];
  ASSERT_EQ(uids.size(), 200000u);
  EXPECT_EQ(uids.back(), 200000u);
  EXPECT_TRUE(result["folders"][0]["messages"].empty());
}

// Several UID FETCH commands travel before the first answer. The server here answers
// them only once four have come, last asked first, leaves UID 7 out of its command and
// sends it after that command has ended; then it cuts the connection part way through
// the last command. Every message is handed on once, 7 is missing, and the cut fails.
TEST_F(ImapScripted, FetchesInFlightAreMatchedByUidWhateverTheOrder) {
  std::string search;
  for (uint32_t uid = 1; uid <= 100; ++uid) search += (uid > 1 ? " " : "") + std::to_string(uid);
  server.search = search;
  struct Asked {
    std::string tag;
    std::vector<std::string> uids;
  };
  auto parse = [](const std::string& tag, const std::string& command) {
    Asked asked{tag, {}};
    // "UID FETCH " is 10 characters long, so the set runs from there to the next space.
    std::string set = command.substr(10, command.find(' ', 10) - 10);
    for (std::size_t at = 0; at <= set.size();) {
      // The last piece has no comma after it, so the end of the set stands in. For "4,9" the
      // pieces are [0,1) and [2,3); then the position becomes 4, past the size 3, and the loop
      // ends.
      std::size_t comma = std::min(set.find(',', at), set.size());
      asked.uids.push_back(set.substr(at, comma - at));
      at = comma + 1;
    }
    return asked;
  };
  auto item = [](ServerPeer& peer, const std::string& uid) {
    std::string body = "Subject: s" + uid + "\r\n\r\nhola\r\n";
    // The sequence number is 1 in every answer, so only the UID can tell the client which message
    // this is.
    FakeImapServer::reply(peer, "* 1 FETCH (UID " + uid + " FLAGS () BODY[] {" + std::to_string(body.size()) + "}");
    peer.send(body + ")\r\n");
  };
  std::size_t in_flight_seen = 0;
  bool cut = false;
  server.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (!command.starts_with("UID FETCH") || command.find("X-GM-LABELS") != std::string::npos) return false;
    std::vector<Asked> asked{parse(tag, command)};
    // The command that starts with UID 1 opens the batch; the ones sent along with it are read in
    // the loop below and do not reach this rule.
    if (asked.front().uids.front() != "1") {
      // Commands after the first batch get the server's own answer in the first run. In the second
      // they get one whole message, then the socket is shut both ways with no tagged completion.
      if (!cut) return false;
      item(peer, asked.front().uids.front());
      ::shutdown(peer.fd(), SHUT_RDWR);
      return true;
    }
    // The client only goes on once answered: waiting for three more commands proves they were sent ahead.
    while (asked.size() < mail::kFetchesInFlight) {
      auto line = peer.read_line();
      // The client has hung up: stop here, as no further command can complete the batch.
      if (!line) return true;
      // Lines read straight from the peer still have their tag in front, which the server strips
      // before it calls a rule.
      std::size_t space = line->find(' ');
      asked.push_back(parse(line->substr(0, space), line->substr(space + 1)));
    }
    in_flight_seen = asked.size();
    // The last command asked is answered first, so a client that paired answers with commands by
    // position would go wrong.
    for (auto it = asked.rbegin(); it != asked.rend(); ++it) {
      for (const auto& uid : it->uids)
        if (uid != "7") item(peer, uid);
      FakeImapServer::reply(peer, it->tag + " OK done");
    }
    item(peer, "7");  // its command has ended: too late
    return true;
  });

  auto session = mail::imap_login(plain(server), "u", kPassword);
  // No cursor is given, so all 100 UIDs count as new and have to be fetched.
  auto folders = mail::imap_sync(session, {}, {}, {}, false);
  EXPECT_EQ(in_flight_seen, mail::kFetchesInFlight);
  ASSERT_EQ(folders.size(), 1u);
  std::vector<uint32_t> got;
  for (const auto& m : folders[0].messages) got.push_back(m.uid);
  // The answers came back in reverse command order, so only the set of UIDs is compared.
  // Duplicates survive the sort and would fail the comparison.
  std::sort(got.begin(), got.end());
  std::vector<uint32_t> expected;
  for (uint32_t uid = 1; uid <= 100; ++uid)
    if (uid != 7) expected.push_back(uid);
  EXPECT_EQ(got, expected);
  // UID 7 did arrive, but after the completion of its own command, so it is reported as missing
  // and not handed on.
  EXPECT_EQ(folders[0].missing_uids, (std::vector<uint32_t>{7}));

  // The rule holds this variable by reference, so the same server cuts the connection in the next
  // session.
  cut = true;
  auto again = mail::imap_login(plain(server), "u", kPassword);
  std::string failure = "<no failure>";
  try {
    // The messages received before the cut do not turn this into a partial success: the whole sync
    // throws.
    mail::imap_sync(again, {}, {}, {}, false);
  } catch (const MailError& e) {
    failure = mail::mail_error_text(e);
  }
  EXPECT_EQ(failure, "protocol: el servidor cerró la conexión sin contestar");
}

}  // namespace
}  // namespace pelmora::testing
