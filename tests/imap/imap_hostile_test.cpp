// The IMAP engine against scripted hostile servers: drip-feeding, endless answers,
// folder names that would smuggle a command, answers that do not match the question.
#include <gtest/gtest.h>

#include <thread>

#include "imap/fake_imap_server.h"
#include "mail/imap/imap_folders.h"
#include "mail/imap/imap_session.h"
#include "mail/imap/imap_syntax.h"
#include "net/connection.h"
#include "net/mail_error.h"
#include "net/short_clocks.h"
#include "servers/hostile_peer.h"

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;
using mail::ImapCredential;
using mail::MailError;

mail::ServerSettings plain(const FakeImapServer& s) { return {"127.0.0.1", s.port(), "none"}; }
const ImapCredential kPassword{ImapCredential::Kind::Password, "pw"};

template <typename Call>
std::string failure_of(Call&& call) {
  try {
    call();
  } catch (const MailError& e) {
    return mail::mail_error_text(e);
  }
  return "(no failure)";
}

FakeImapServer::Rule on(const std::string& prefix, std::function<void(ServerPeer&, const std::string&)> act) {
  return [=](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (!command.starts_with(prefix)) return false;
    act(peer, tag);
    return true;
  };
}

TEST(ImapHostile, ADripFeedingServerEndsInTimeoutWithinTheExchangeBudget) {
  ShortClocks clocks;
  // Every byte comes well inside the per-read time-out; only the total bound ends it.
  FakeImapServer list_drip;
  list_drip.rules.push_back(on("LIST", [](ServerPeer& peer, const std::string&) {
    drip_forever(peer, "* LIST (\\HasNoChildren) \"/\" \"INBOX\"\r\n", 20ms);
  }));
  auto session = mail::imap_login(plain(list_drip), "u", kPassword);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of([&] { mail::imap_list_folders(session); }),
            "timeout: el servidor no terminó de contestar en 60 s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);

  LoopbackServer greeting([](ServerPeer& peer) { drip_forever(peer, "* OK hello there, this goes on", 20ms); });
  EXPECT_EQ(failure_of([&] {
              mail::imap_login({"127.0.0.1", greeting.port(), "none"}, "u", kPassword);
            }),
            "timeout: el servidor no terminó de contestar en 60 s");
}

// Reading 100 MB takes a sanitised build on a small, busy machine longer than the real minute:
// the exchange's time bound must not be what ends these answers.
struct LongExchangeBound {
  LongExchangeBound() { mail::set_exchange_second_for_tests(std::chrono::seconds(4)); }
  ~LongExchangeBound() { mail::set_exchange_second_for_tests(std::chrono::milliseconds(0)); }
  LongExchangeBound(const LongExchangeBound&) = delete;
  LongExchangeBound& operator=(const LongExchangeBound&) = delete;
};

TEST(ImapHostile, AnAnswerThatNeverEndsFailsWithProtocolBeforeFillingMemory) {
  LongExchangeBound bound;
  FakeImapServer untagged;
  untagged.rules.push_back(on("LIST", [](ServerPeer& peer, const std::string&) {
    flood(peer, "* OK still listing, still listing, still listing\r\n", mail::kMaxAnswerBytes + (8u << 20));
  }));
  auto session = mail::imap_login(plain(untagged), "u", kPassword);
  EXPECT_EQ(failure_of([&] { mail::imap_list_folders(session); }),
            "protocol: el servidor mandó una respuesta demasiado grande");

  // A FETCH item whose parenthesis never closes.
  FakeImapServer open_item;
  open_item.rules.push_back(on("UID FETCH", [](ServerPeer& peer, const std::string&) {
    FakeImapServer::reply(peer, "* 1 FETCH (UID 1 FLAGS (\\Seen");
    flood(peer, " \\Flagged \\Draft \\Answered\r\n", mail::FetchItemReader::kMaxItemText + (8u << 20));
  }));
  auto fetching = mail::imap_login(plain(open_item), "u", kPassword);
  EXPECT_EQ(failure_of([&] { mail::imap_uid_fetch(fetching, {1}); }),
            "protocol: el servidor mandó una respuesta demasiado grande");
}

// Lines with little or no text still cost a record each when kept: a flood of them meets
// the answer's bound with a few MiB sent, before it becomes gigabytes of records.
TEST(ImapHostile, EndlessShortEmptyAndContinuationLinesMeetTheAnswerBound) {
  LongExchangeBound bound;
  const std::size_t lines = mail::kMaxAnswerBytes / mail::kAnswerLineCost + 4096;
  for (std::string line : {"", "*", "+ go on"}) {
    SCOPED_TRACE("line \"" + line + "\"");
    line += "\r\n";
    FakeImapServer server;
    server.rules.push_back(on("LIST", [&](ServerPeer& peer, const std::string& tag) {
      flood(peer, line, lines * line.size());
      FakeImapServer::reply(peer, tag + " OK done");
    }));
    auto session = mail::imap_login(plain(server), "u", kPassword);
    EXPECT_EQ(failure_of([&] { mail::imap_list_folders(session); }),
              "protocol: el servidor mandó una respuesta demasiado grande");
  }
}

// The Gmail inbox probe keeps only the inbox UIDs: its answer may bring a line for each
// message the folder listed beyond the ordinary bound, and no more.
TEST(ImapHostile, TheGmailProbeIsBoundedByTheFolderItWasAskedAbout) {
  LongExchangeBound bound;
  const std::string item = "* 1 FETCH (UID 1 X-GM-LABELS ())\r\n";
  // Each line counts its text (the line end aside) and the line cost.
  const std::size_t past_bound = mail::kMaxAnswerBytes / (mail::kAnswerLineCost + item.size() - 2) + 16384;
  FakeImapServer server;
  server.capability = "IMAP4rev1 X-GM-EXT-1";
  server.rules.push_back(on("UID FETCH 1:*", [&](ServerPeer& peer, const std::string& tag) {
    flood(peer, item, past_bound * item.size());
    FakeImapServer::reply(peer, "* 2 FETCH (UID 9 X-GM-LABELS (\\Inbox))");
    FakeImapServer::reply(peer, tag + " OK done");
  }));
  auto session = mail::imap_login(plain(server), "u", kPassword);
  ASSERT_TRUE(session.gmail);
  // A folder of a few messages: the same answer is too large.
  EXPECT_EQ(failure_of([&] { mail::gmail_inbox_uids(session, 3); }),
            "protocol: el servidor mandó una respuesta demasiado grande");
  // A folder that lists as many messages as the answer has lines: it is read through.
  auto listing = mail::imap_login(plain(server), "u", kPassword);
  auto inbox = mail::gmail_inbox_uids(listing, past_bound + 1);
  ASSERT_TRUE(inbox);
  EXPECT_EQ(*inbox, (std::vector<uint32_t>{9}));
}

TEST(ImapHostile, FolderNamesThatCannotGoBackByteForByteAreNoFolders) {
  FakeImapServer server;
  server.list = {
      R"((\HasNoChildren) "/" "INBOX")",
      "(\\HasNoChildren) \"/\" {22}",  // the literal's bytes follow in the rule below
      "(\\HasNoChildren) \"/\" \"caf\xE9\"",
      "(\\HasNoChildren) \"/\" \"Caf\xC3\xA9\"",
  };
  server.rules.push_back(on("LIST", [&server](ServerPeer& peer, const std::string& tag) {
    for (const auto& l : server.list) {
      FakeImapServer::reply(peer, "* LIST " + l);
      if (l.ends_with("{22}")) peer.send("x\r\nA9 DELETE \"INBOX\"..\r\n");
    }
    FakeImapServer::reply(peer, tag + " OK done");
  }));
  auto session = mail::imap_login(plain(server), "u", kPassword);
  std::vector<std::string> names;
  for (const auto& f : mail::imap_list_folders(session)) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"INBOX", "Caf\xC3\xA9"}));

  // Whatever asks for such a name, nothing goes out.
  for (std::string bad : {std::string("x\r\nA9 DELETE INBOX"), std::string("a\nb"), std::string("nul\0l", 5)}) {
    EXPECT_EQ(failure_of([&] { mail::imap_select(session, bad); }),
              "protocol: el nombre de la carpeta tiene un salto de línea o un byte nulo");
  }
  for (const auto& command : server.commands()) EXPECT_EQ(command.find("DELETE"), std::string::npos) << command;
  EXPECT_EQ(server.commands().back(), "LIST \"\" \"*\"");
}

TEST(ImapHostile, FetchAnswersAreMatchedToTheUidsAskedAndTheMissingOnesReported) {
  FakeImapServer server;
  server.search = "1 2 3 4";
  server.rules.push_back(on("UID FETCH", [](ServerPeer& peer, const std::string& tag) {
    auto item = [&](const std::string& head) {
      std::string body = "Subject: s\r\n\r\nb\r\n";
      FakeImapServer::reply(peer, head + " BODY[] {" + std::to_string(body.size()) + "}");
      peer.send(body + ")\r\n");
    };
    item("* 1 FETCH (UID 2 FLAGS ()");
    item("* 2 FETCH (UID 99 FLAGS ()");                         // not asked
    item("* 3 FETCH (UID x FLAGS ()");                          // unreadable
    item("* 4 FETCH (UID 0 FLAGS ()");                          // no such UID
    item("* 5 FETCH (UID 2 FLAGS (\\Seen)");                    // again
    FakeImapServer::reply(peer, "* 6 FETCH (UID 4 FLAGS ())");  // no body
    FakeImapServer::reply(peer, tag + " OK done");
  }));
  auto session = mail::imap_login(plain(server), "u", kPassword);
  auto folders = mail::imap_sync(session, {}, {}, {}, false);
  ASSERT_EQ(folders.size(), 1u);
  ASSERT_EQ(folders[0].messages.size(), 1u);
  EXPECT_EQ(folders[0].messages[0].uid, 2u);
  EXPECT_TRUE(folders[0].messages[0].flags.empty());  // the first answer for it counts
  EXPECT_EQ(folders[0].missing_uids, (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(mail::to_json(folders[0])["missingUids"], (Json{1, 3, 4}));
}

TEST(ImapHostile, SearchAnswersWithUnreadableOrZeroUidsAreRefused) {
  for (const char* answer : {"1 0 2", "1 two 3", "1 4294967296"}) {
    FakeImapServer server;
    server.search = answer;
    auto session = mail::imap_login(plain(server), "u", kPassword);
    std::string failure = failure_of([&] { mail::imap_search_all(session); });
    EXPECT_TRUE(failure.starts_with("protocol: el servidor listó un UID ilegible")) << answer << " " << failure;
  }
}

}  // namespace
}  // namespace pelmora::testing
