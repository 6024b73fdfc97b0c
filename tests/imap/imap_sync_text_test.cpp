// mail_imap_sync's answer written as text while the walk goes: the same bytes as the
// tree form over a real Dovecot, and no answer at all when the walk fails part way.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/dispatcher.h"
#include "commands/mail_imap.h"
#include "commands/mail_session.h"
#include "fakes/test_support.h"
#include "imap/fake_imap_server.h"
#include "imap/imap_fixture.h"
#include "mail/imap/imap_folders.h"
#include "net/mail_error.h"

namespace pelmora::testing {
namespace {

using mail::FolderCursor;
using mail::MailServerArgs;

struct Walk {
  std::vector<FolderCursor> cursors;
  std::vector<std::string> skip, only;
  bool probe = false;
};

// The answer as it was built before: a tree of every folder, dumped once at the end.
std::string tree_form(App& app, const MailServerArgs& m, const Walk& w) {
  mail::ImapSession session = mail::imap_open(app, m);
  Json folders = Json::array();
  for (const auto& folder : mail::imap_sync(session, w.cursors, w.skip, w.only, w.probe))
    folders.push_back(mail::to_json(folder));
  return Json{{"folders", std::move(folders)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string text_form(App& app, const MailServerArgs& m, const Walk& w) {
  return mail::mail_imap_sync(app, m, w.cursors, w.skip, w.only, w.probe).text;
}

// Texts JSON must escape, a header that is not UTF-8, HTML only with a References chain,
// an inline signature.
std::string awkward_message() {
  return "Message-ID: <raro@pelmora.test>\r\n"
         "From: \"Ana \\\"la\\\" Pe\xf1"
         "a\" <ana@pelmora.test>\r\nTo: beto@pelmora.test\r\n"
         "Subject: comillas \" barra \\ tab\t fin\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\n"
         "control \x01 borrar \x7f y \xff suelto\r\n";
}
std::string html_message() {
  return "Message-ID: <html@pelmora.test>\r\nFrom: ana@pelmora.test\r\nSubject: Solo HTML\r\n"
         "References: <raiz@pelmora.test>\r\n <medio@pelmora.test>\r\n"
         "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hola <b>mundo</b></p>\r\n";
}
std::string signed_message() {
  return "Message-ID: <firmado@pelmora.test>\r\nFrom: ana@pelmora.test\r\nSubject: Firmado\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\n"
         "-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\nhola\r\n"
         "-----BEGIN PGP SIGNATURE-----\r\n\r\niQEzBAEBCAAdFiEE\r\n=abcd\r\n-----END PGP SIGNATURE-----\r\n";
}

class ImapSyncTextDovecot : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.keyring.set("Pelmora", "account:pelmora", DovecotServer::kPassword);
    dovecot.seed("INBOX", {message_with_parts(), sample_message(2), awkward_message(), html_message(), signed_message(),
                           sample_message(6, 70000)});
    dovecot.seed("Archivo", sample_messages(10, 2), "FS");
    dovecot.create_folder("Vacio");
  }
  MailServerArgs tls() { return dovecot_args(dovecot.imaps_port, "tls"); }

  DovecotServer dovecot;
  ScopedCertFile certs{dovecot.ca_file().string()};
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST_F(ImapSyncTextDovecot, TextIsTheTreeFormByteForByte) {
  const Json first = Json::parse(text_form(fake.app, tls(), {}));
  ASSERT_EQ(first["folders"].size(), 3u);
  auto folder = [&](const std::string& name) {
    for (const auto& f : first["folders"])
      if (f["name"] == name) return f;
    return Json();
  };
  const Json inbox = folder("INBOX");
  ASSERT_TRUE(inbox.is_object());
  const uint32_t inbox_validity = inbox["uidValidity"].get<uint32_t>();

  const Walk walks[] = {
      {},                                               // every folder, every message
      {{{"INBOX", inbox_validity, 3}}, {}, {"INBOX"}},  // only what came after the cursor
      {{}, {"inbox"}, {}},                              // a skipped folder
      {{{"INBOX", inbox_validity, 6}}, {}, {"INBOX"}},  // nothing new
  };
  for (std::size_t i = 0; i < std::size(walks); ++i) {
    std::string text = text_form(fake.app, tls(), walks[i]);
    EXPECT_EQ(text, tree_form(fake.app, tls(), walks[i])) << "walk " << i;
    EXPECT_TRUE(Json::accept(text)) << "walk " << i;
  }
  // The walks did reach what they are meant to cover.
  ASSERT_EQ(inbox["messages"].size(), 6u);
  EXPECT_EQ(inbox["messages"][0]["parsed"]["attachments"].size(), 2u);
  EXPECT_TRUE(inbox["messages"][4]["parsed"].contains("signature"));
  EXPECT_EQ(inbox["messages"][3]["parsed"]["references"], Json({"raiz@pelmora.test", "medio@pelmora.test"}));
  EXPECT_EQ(inbox["messages"][1]["parsed"]["references"], Json::array());
  EXPECT_NE(inbox["messages"][2]["parsed"]["text"].get<std::string>().find("\xef\xbf\xbd"), std::string::npos);
  const auto flags = folder("Archivo")["messages"][0]["flags"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(flags.begin(), flags.end(), "\\Flagged"), flags.end());
  EXPECT_NE(std::find(flags.begin(), flags.end(), "\\Seen"), flags.end());
  EXPECT_TRUE(folder("Vacio")["messages"].empty());
  EXPECT_TRUE(folder("Vacio").contains("messages"));
}

// A page of older mail: its text is the tree form of the same page, byte for byte.
TEST_F(ImapSyncTextDovecot, OlderPageTextIsTheTreeFormByteForByte) {
  // A first session takes the \Recent flags, so the two sessions compared see the same flags.
  {
    mail::ImapSession first = mail::imap_open(fake.app, tls());
    for (const char* folder : {"INBOX", "Archivo", "Vacio"}) mail::imap_select(first, folder);
  }
  const Json all = Json::parse(mail::mail_imap_older(fake.app, tls(), "INBOX", 0, 0).text);
  const auto uids = all["uids"].get<std::vector<uint32_t>>();
  ASSERT_EQ(uids.size(), 6u);
  ASSERT_EQ(all["messages"].size(), 6u);
  struct Page {
    std::string folder;
    uint32_t before;
    uint64_t limit;
    std::size_t messages;
  };
  const Page pages[] = {
      {"INBOX", 0, 0, 6},         // the newest, every message of it
      {"INBOX", uids[4], 3, 3},   // the awkward, HTML-only and signed ones below the fifth
      {"INBOX", uids[0], 10, 0},  // nothing older than the first
      {"Archivo", 0, 1, 1},       // flags of another folder
      {"Vacio", 0, 0, 0},         // an empty folder
  };
  for (const Page& page : pages) {
    const std::string text = mail::mail_imap_older(fake.app, tls(), page.folder, page.before, page.limit).text;
    mail::ImapSession session = mail::imap_open(fake.app, tls());
    const std::string tree = mail::to_json(mail::imap_older(session, page.folder, page.before, page.limit))
                                 .dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_EQ(text, tree) << page.folder << " below " << page.before;
    ASSERT_TRUE(Json::accept(text)) << page.folder << " below " << page.before;
    EXPECT_EQ(Json::parse(text)["messages"].size(), page.messages) << page.folder << " below " << page.before;
  }
}

class ImapSyncTextScripted : public ::testing::Test {
 protected:
  void SetUp() override { fake.keyring.set("Pelmora", "account:ana@x", "pw"); }
  MailServerArgs args() { return {{"127.0.0.1", server.port(), "none"}, "ana@x", "account:ana@x"}; }
  Json call_args() {
    return Json{{"server", {{"host", "127.0.0.1"}, {"port", server.port()}, {"security", "none"}}},
                {"username", "ana@x"},
                {"reference", "account:ana@x"},
                {"cursors", Json::array()},
                {"skip", Json::array()},
                {"only", Json::array()},
                {"probeInbox", false}};
  }
  FakeImapServer server;
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST_F(ImapSyncTextScripted, GmailInboxLabelsComeAfterTheMessages) {
  server.capability = "IMAP4rev1 X-GM-EXT-1";
  server.list = {R"((\HasNoChildren) "/" "INBOX")", R"((\HasNoChildren) "/" "Trabajo")"};
  server.search = "4 5 6";
  server.rules.push_back([](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (!command.starts_with("UID FETCH 1:* (UID X-GM-LABELS)")) return false;
    FakeImapServer::reply(peer, R"(* 1 FETCH (UID 4 X-GM-LABELS ("\\Inbox")))");
    FakeImapServer::reply(peer, R"(* 2 FETCH (UID 6 X-GM-LABELS (\Inbox)))");
    FakeImapServer::reply(peer, tag + " OK done");
    return true;
  });
  const Walk walk{{}, {}, {}, true};
  std::string text = text_form(fake.app, args(), walk);
  EXPECT_EQ(text, tree_form(fake.app, args(), walk));
  EXPECT_EQ(Json::parse(text)["folders"][1]["inboxUids"], (Json{4, 6}));

  // Through the dispatcher the page receives that very text.
  Json call = call_args();
  call["probeInbox"] = true;
  Outcome out = run_command(fake.app, *find_command("mail_imap_sync"), call);
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_TRUE(out.text.has_value());
  EXPECT_EQ(std::move(out).value_text(), text);
}

// UIDs the server left out of its FETCH answer come after the messages, in both forms.
TEST_F(ImapSyncTextScripted, MissingUidsComeAfterTheMessages) {
  server.search = "1 2 3";
  server.rules.push_back([](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (!command.starts_with("UID FETCH")) return false;
    const std::string body = "Subject: solo\r\n\r\nhola\r\n";
    FakeImapServer::reply(peer, "* 1 FETCH (UID 2 FLAGS () BODY[] {" + std::to_string(body.size()) + "}");
    peer.send(body + ")\r\n");
    FakeImapServer::reply(peer, tag + " OK done");
    return true;
  });
  const Walk walk{{}, {}, {}, false};
  std::string text = text_form(fake.app, args(), walk);
  EXPECT_EQ(text, tree_form(fake.app, args(), walk));
  Json inbox = Json::parse(text)["folders"][0];
  EXPECT_EQ(inbox["messages"].size(), 1u);
  EXPECT_EQ(inbox["missingUids"], (Json{1, 3}));
}

// The second folder's fetch fails after one message: the first folder was written whole
// by then, yet the caller gets only the failure, in the words the tree form gave.
TEST_F(ImapSyncTextScripted, FailurePartWayGivesTheErrorAndNoAnswer) {
  server.list = {R"((\HasNoChildren) "/" "INBOX")", R"((\HasNoChildren) "/" "Archivo")"};
  int fetches = 0;
  server.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (!command.starts_with("UID FETCH") || ++fetches % 2 == 1) return false;
    const std::string body = "Subject: medio\r\n\r\nhola\r\n";
    FakeImapServer::reply(peer, "* 1 FETCH (UID 1 FLAGS () RFC822.SIZE " + std::to_string(body.size()) + " BODY[] {" +
                                    std::to_string(body.size()) + "}");
    peer.send(body);
    FakeImapServer::reply(peer, ")");
    FakeImapServer::reply(peer, tag + " NO [SERVERBUG] disk gone");
    return true;
  });

  std::string tree_failure;
  try {
    tree_form(fake.app, args(), {});
  } catch (const mail::MailError& e) {
    tree_failure = mail::mail_error_text(e);
  }
  ASSERT_TRUE(tree_failure.starts_with("protocol: ")) << tree_failure;
  ASSERT_NE(tree_failure.find("NO [SERVERBUG] disk gone"), std::string::npos) << tree_failure;

  Outcome out = run_command(fake.app, *find_command("mail_imap_sync"), call_args());
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error, tree_failure);
  EXPECT_FALSE(out.text.has_value());
  EXPECT_TRUE(out.value.is_null());
  EXPECT_EQ(fetches, 4);  // both walks reached the failing folder

  // Handed on in pieces, the first folder went out before the failure: the call still fails,
  // in the same words, and the pieces it gave add up to no whole answer.
  std::string given;
  std::string pieces_failure = failure_of([&] {
    mail::mail_imap_sync_pieces(fake.app, args(), {}, {}, {}, false, [&](std::string&& piece) { given += piece; });
  });
  EXPECT_EQ(pieces_failure, tree_failure);
  EXPECT_FALSE(Json::accept(given));
  EXPECT_EQ(fetches, 6);
}

// Large letters go out in pieces of about kTextPieceBytes as they arrive; joined, the pieces
// are the very text of the whole answer.
TEST_F(ImapSyncTextScripted, PiecesJoinedAreTheAnswer) {
  server.search = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25";
  const std::string line(998, 'x');
  std::string text_body;
  while (text_body.size() < 700'000) text_body += line + "\r\n";
  server.rules.push_back([&](ServerPeer& peer, const std::string& tag, const std::string& command) {
    if (!command.starts_with("UID FETCH")) return false;
    std::string set = command.substr(10, command.find(' ', 10) - 10);
    for (std::size_t at = 0; at <= set.size();) {
      std::size_t comma = std::min(set.find(',', at), set.size());
      std::string uid = set.substr(at, comma - at);
      at = comma + 1;
      const std::string body = "Subject: carta " + uid + "\r\n\r\n" + text_body;
      FakeImapServer::reply(peer, "* 1 FETCH (UID " + uid + " FLAGS () RFC822.SIZE " + std::to_string(body.size()) +
                                      " BODY[] {" + std::to_string(body.size()) + "}");
      peer.send(body + ")\r\n");
    }
    FakeImapServer::reply(peer, tag + " OK done");
    return true;
  });
  const std::string whole = text_form(fake.app, args(), {});
  std::vector<std::size_t> sizes;
  std::string joined;
  mail::mail_imap_sync_pieces(fake.app, args(), {}, {}, {}, false, [&](std::string&& piece) {
    sizes.push_back(piece.size());
    joined += piece;
  });
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(Json::parse(joined)["folders"][0]["messages"].size(), 25u);
  ASSERT_GE(sizes.size(), 3u);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
    EXPECT_GE(sizes[i], kTextPieceBytes) << i;
    EXPECT_LT(sizes[i], kTextPieceBytes + 800'000) << i;  // never more than a piece and one letter
  }
}

}  // namespace
}  // namespace pelmora::testing
