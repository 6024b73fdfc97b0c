// The IMAP commands against a real Dovecot on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "app/command_error.h"
#include "commands/mail_imap.h"
#include "fakes/test_support.h"
#include "imap/imap_fixture.h"
#include "mail/imap/imap_changes.h"

namespace pelmora::testing {
namespace {

using mail::FolderCursor;
using mail::MailServerArgs;

// The folder's whole UID listing, in the order the sync reports it. Tests index into it by
// position, since the UIDs themselves are the server's to assign; fetched_uids gives the part that
// came with message contents.
std::vector<uint32_t> uids_of(const Json& folder) { return folder["uids"].get<std::vector<uint32_t>>(); }
bool has_flag(const Json& message, const std::string& flag) {
  for (const auto& f : message["flags"])
    if (f == flag) return true;
  return false;
}
// \Recent belongs to the session that first saw a message: a session kept from the sync
// before still holds it, a fresh one does not. Known flags are compared without it.
Json known_flags_without_recent(const Json& folder) {
  // Starts as an array so that a folder with no known flags yields [] and not null, which would
  // compare unequal to Json::array().
  Json out = Json::array();
  for (const auto& [uid, flags] :
       folder["knownFlags"].get<std::vector<std::pair<uint32_t, std::vector<std::string>>>>()) {
    std::vector<std::string> kept;
    for (const auto& flag : flags)
      if (flag != "\\Recent") kept.push_back(flag);
    // A message left without flags keeps its entry: [7,["\\Recent"]] becomes [7,[]], so entries
    // can still be compared by count and position.
    out.push_back(Json::array({uid, kept}));
  }
  return out;
}
// UIDs of the messages whose contents this answer carries, in answer order. With a cursor it is
// shorter than uids_of, which still lists the messages already held.
std::vector<uint32_t> fetched_uids(const Json& folder) {
  std::vector<uint32_t> out;
  for (const auto& m : folder["messages"]) out.push_back(m["uid"].get<uint32_t>());
  return out;
}

// Each test gets a fresh fixture, and with it its own Dovecot and keyring, so messages, flags and
// passwords changed in one test do not reach the next. Commands run through the fake app, while
// doveadm plays the other client or the independent observer.
class ImapDovecot : public ::testing::Test {
 protected:
  // The options have to arrive here because the server is built as a member, before a derived
  // constructor's body or SetUp could change anything.
  explicit ImapDovecot(DovecotOptions options = {}) : dovecot(std::move(options)) {}
  // The entry name must equal the reference that dovecot_args puts in the account; otherwise the
  // commands fail with the missing-password error that LoginFailures expects. A test may overwrite
  // it before calling a command.
  void SetUp() override { fake.keyring.set("Pelmora", "account:pelmora", DovecotServer::kPassword); }

  MailServerArgs tls() { return dovecot_args(dovecot.imaps_port, "tls"); }
  // Mind the order: here `only` comes before `skip`, while mail_imap_sync takes `skip` first. An
  // empty `only` means no restriction, so a test that wants the other folders must pass {}
  // explicitly instead of relying on the INBOX default.
  Json sync(const MailServerArgs& m, std::vector<FolderCursor> cursors = {}, std::vector<std::string> only = {"INBOX"},
            std::vector<std::string> skip = {}) {
    return Json::parse(mail::mail_imap_sync(fake.app, m, cursors, skip, only, false).text);
  }
  // Flags of every message of a folder, by UID, as doveadm sees them.
  std::string flags_seen_by_doveadm(const std::string& folder) {
    return dovecot.doveadm(std::string("-f flow fetch -u ") + DovecotServer::kUser + " 'uid flags' mailbox " +
                           DovecotServer::quoted(folder) + " ALL");
  }

  // Declaration order matters: the certificate file is taken from the running server and the fake
  // app lives in the temporary directory, so each must be built after what it uses and destroyed
  // before it.
  DovecotServer dovecot;
  ScopedCertFile certs{dovecot.ca_file().string()};
  TempDir dir;
  FakeApp fake{dir.path()};
};

TEST_F(ImapDovecot, LogsInOverEverySecurityWithAQuotedPassword) {
  // STARTTLS and clear text share the plain port; implicit TLS needs its own. The security name is
  // printed on failure because the loop would otherwise hide which variant broke.
  for (auto m : {tls(), dovecot_args(dovecot.imap_port, "starttls"), dovecot_args(dovecot.imap_port, "none")}) {
    Json folders = mail::mail_imap_folders(fake.app, m);
    ASSERT_TRUE(folders.is_array()) << m.server.security;
    EXPECT_EQ(folders[0]["name"], "INBOX") << m.server.security;
  }
}

TEST_F(ImapDovecot, StartTlsSendsNoLoginInClear) {
  // The relay cannot decrypt, so after the handshake starts it records ciphertext. A LOGIN or user
  // name found in its bytes must therefore have left before encryption.
  RecordingRelay relay(dovecot.imap_port);
  mail::mail_imap_folders(fake.app, dovecot_args(relay.port(), "starttls"));
  std::string wire = relay.client_bytes();
  EXPECT_TRUE(wire.starts_with("A1 STARTTLS\r\n")) << wire.substr(0, 40);
  EXPECT_EQ(wire.find("LOGIN"), std::string::npos);
  EXPECT_EQ(wire.find("pelmora"), std::string::npos);
}

TEST_F(ImapDovecot, LoginFailures) {
  fake.keyring.set("Pelmora", "account:pelmora", "wrong");
  // With implicit TLS the login is the first command, hence tag A1. The server's own answer line
  // is kept after the "auth: " prefix.
  std::string wrong = failure_of([&] { mail::mail_imap_folders(fake.app, tls()); });
  EXPECT_TRUE(wrong.starts_with("auth: A1 NO [AUTHENTICATIONFAILED]")) << wrong;

  RecordingRelay relay(dovecot.imap_port);
  // Sent as it stands, this password would end the LOGIN line and make the server read "A2 LOGOUT"
  // as a second command.
  fake.keyring.set("Pelmora", "account:pelmora", "line\r\nA2 LOGOUT");
  EXPECT_EQ(failure_of([&] { mail::mail_imap_folders(fake.app, dovecot_args(relay.port(), "none")); }),
            "config: el usuario o la clave tienen un salto de línea");
  EXPECT_EQ(relay.client_bytes(), "");  // refused before connecting

  // Drops the entry SetUp made, so the lookup itself fails instead of yielding a bad password.
  fake.keyring.entries.clear();
  EXPECT_EQ(failure_of([&] { mail::mail_imap_folders(fake.app, tls()); }),
            "config: el llavero no tiene la clave de este buzón");
}

TEST_F(ImapDovecot, ListsFoldersWithTheirDelimiter) {
  dovecot.create_folder("Enviados");
  dovecot.create_folder("Archivo/2024");
  Json folders = mail::mail_imap_folders(fake.app, tls());
  // A set, so the listing order does not matter. "Archivo" is expected although the test creates
  // only "Archivo/2024" below it: the parent is listed too.
  std::set<std::string> names;
  for (const auto& f : folders) {
    names.insert(f["name"].get<std::string>());
    EXPECT_EQ(f["delimiter"], "/");
    // Pins the shape of a folder entry: adding a field to the answer fails here and has to be
    // deliberate.
    EXPECT_EQ(f.size(), 3u);
  }
  EXPECT_EQ(names, (std::set<std::string>{"INBOX", "Enviados", "Archivo", "Archivo/2024"}));
}

TEST_F(ImapDovecot, FirstSyncListsAllAndFetchesTheNewest200WithoutSeen) {
  dovecot.seed("INBOX", sample_messages(1, 1000));
  Json result = sync(tls());
  ASSERT_EQ(result["folders"].size(), 1u);
  const Json& inbox = result["folders"][0];
  EXPECT_EQ(inbox["name"], "INBOX");
  EXPECT_GT(inbox["uidValidity"].get<uint32_t>(), 0u);
  EXPECT_FALSE(inbox.contains("inboxUids"));
  auto all = uids_of(inbox);
  ASSERT_EQ(all.size(), 1000u);
  // Positions 800 to 999 of the listing: the contents stop at 200 messages, while the UID list
  // covers the full 1000.
  std::vector<uint32_t> newest(all.end() - 200, all.end());
  EXPECT_EQ(fetched_uids(inbox), newest);
  const Json& first = inbox["messages"][0];
  EXPECT_EQ(first["folder"], "INBOX");
  EXPECT_EQ(first["uidValidity"], inbox["uidValidity"]);
  for (const auto& m : inbox["messages"]) EXPECT_FALSE(has_flag(m, "\\Seen"));
  EXPECT_GT(first["size"].get<uint64_t>(), 100u);
  EXPECT_TRUE(first["parsed"]["subject"].get<std::string>().starts_with("Mensaje "));
  // BODY.PEEK[]: nothing became \Seen.
  EXPECT_EQ(dovecot.doveadm(std::string("search -u ") + DovecotServer::kUser + " mailbox INBOX SEEN"), "");
}

TEST_F(ImapDovecot, CursorsByExactNameAndUidValidity) {
  dovecot.seed("INBOX", sample_messages(1, 30));
  Json first = sync(tls())["folders"][0];
  uint32_t validity = first["uidValidity"];
  auto all = uids_of(first);
  // The 20th of 30 messages, so a cursor here leaves positions 20 to 29, ten messages, to fetch.
  uint32_t last = all[19];

  Json same = sync(tls(), {{"INBOX", validity, last}})["folders"][0];
  EXPECT_EQ(fetched_uids(same), std::vector<uint32_t>(all.begin() + 20, all.end()));
  EXPECT_EQ(uids_of(same).size(), 30u);

  // UIDs mean nothing under another UIDVALIDITY, so the cursor is dropped and the folder is
  // fetched as on a first sync; 30 messages fit under the limit of 200.
  Json changed = sync(tls(), {{"INBOX", validity + 1, last}})["folders"][0];
  EXPECT_EQ(fetched_uids(changed), all);

  // Cursors match by exact name, unlike the `only` and `skip` filters, which ignore case. A cursor
  // for "Inbox" does not apply to "INBOX", and the contents are fetched again.
  Json other_case = sync(tls(), {{"Inbox", validity, last}})["folders"][0];
  EXPECT_EQ(fetched_uids(other_case), all);

  // Being up to date empties the messages but not the UID list, which still names everything in
  // the folder.
  Json nothing_new = sync(tls(), {{"INBOX", validity, all.back()}})["folders"][0];
  EXPECT_TRUE(nothing_new["messages"].empty());
  EXPECT_EQ(uids_of(nothing_new), all);
}

// A flag set or cleared by another client reaches the messages already fetched.
TEST_F(ImapDovecot, KnownMessagesCarryTheServersFlagsAtEachSync) {
  dovecot.seed("INBOX", sample_messages(1, 4));
  Json first = sync(tls())["folders"][0];
  uint32_t validity = first["uidValidity"];
  auto all = uids_of(first);
  EXPECT_EQ(first["knownFlags"], Json::array());  // a first sync knows nothing yet
  // Changes flags through doveadm, outside the session under test, as another mail client would;
  // `how` is "add" or "remove".
  auto flags_cmd = [&](const char* how, const char* flag, uint32_t uid) {
    dovecot.doveadm(std::string("flags ") + how + " -u " + DovecotServer::kUser + " '" + flag + "' mailbox INBOX uid " +
                    std::to_string(uid));
  };
  flags_cmd("add", "\\Seen", all[0]);
  flags_cmd("add", "\\Flagged", all[1]);

  // The cursor splits the folder: the first three messages are known and bring flags alone, the
  // fourth is new and brings its contents.
  Json next = sync(tls(), {{"INBOX", validity, all[2]}})["folders"][0];
  EXPECT_EQ(fetched_uids(next), std::vector<uint32_t>{all[3]});
  // With UIDs 1 to 4 the expected value is [[1,["\\Seen"]],[2,["\\Flagged"]],[3,[]]]. The third
  // entry shows that a known message without flags is still reported. The backslashes are doubled
  // twice, once for C++ and once for JSON.
  EXPECT_EQ(known_flags_without_recent(next),
            Json::parse("[[" + std::to_string(all[0]) + ",[\"\\\\Seen\"]],[" + std::to_string(all[1]) +
                        ",[\"\\\\Flagged\"]],[" + std::to_string(all[2]) + ",[]]]"));

  flags_cmd("remove", "\\Seen", all[0]);
  // Moving the cursor to the last message makes the four of them known. The cleared \Seen shows up
  // as an empty list, not as a missing entry.
  Json later = sync(tls(), {{"INBOX", validity, all[3]}})["folders"][0];
  ASSERT_EQ(later["knownFlags"].size(), 4u);
  EXPECT_EQ(known_flags_without_recent(later)[0], Json::parse("[" + std::to_string(all[0]) + ",[]]"));
  // Another UIDVALIDITY starts the folder afresh: nothing is known.
  EXPECT_EQ(sync(tls(), {{"INBOX", validity + 1, all[3]}})["folders"][0]["knownFlags"], Json::array());
}

TEST_F(ImapDovecot, FetchesInChunksOfTwenty) {
  // One message for the cursor to hold and 45 to fetch: two full chunks of 20 and a remainder of
  // 5.
  dovecot.seed("INBOX", sample_messages(1, 46));
  Json first = sync(tls(), {}, {"INBOX"})["folders"][0];
  uint32_t validity = first["uidValidity"];
  uint32_t start = uids_of(first)[0];

  // The first sync went straight to the server, so the relay records the second one alone. It runs
  // without TLS because the commands must be readable.
  RecordingRelay relay(dovecot.imap_port);
  Json next = sync(dovecot_args(relay.port(), "none"), {{"INBOX", validity, start}})["folders"][0];
  EXPECT_EQ(next["messages"].size(), 45u);
  // One flags fetch for what the cursor already holds, then the bodies in chunks.
  auto flag_fetches = relay.lines_with("(UID FLAGS)");
  ASSERT_EQ(flag_fetches.size(), 1u);
  EXPECT_NE(flag_fetches[0].find("UID FETCH 1:" + std::to_string(start) + " (UID FLAGS)\r"), std::string::npos);
  // The structures first, then the bodies (none of these letters has a part worth leaving
  // out), both in the same chunks.
  auto chunk_sizes = [&](const std::string& items) {
    std::vector<std::size_t> sizes;
    for (const auto& line : relay.lines_with("UID FETCH ")) {
      // The leading space and the closing \r make the item list match whole, so a fetch asking for
      // more or fewer items is left out.
      if (line.find(" " + items + "\r") == std::string::npos) continue;
      std::string set = line.substr(line.find("FETCH ") + 6);
      set = set.substr(0, set.find(' '));
      sizes.push_back(static_cast<std::size_t>(std::count(set.begin(), set.end(), ',') + 1));
    }
    return sizes;
  };
  EXPECT_EQ(chunk_sizes("(UID FLAGS RFC822.SIZE BODYSTRUCTURE)"), (std::vector<std::size_t>{20, 20, 5}));
  EXPECT_EQ(chunk_sizes("(UID BODY.PEEK[])"), (std::vector<std::size_t>{20, 20, 5}));
  // Counts body fetches of whatever form, so a request for a single part beside the three chunks
  // would show up.
  EXPECT_EQ(relay.lines_with("BODY.PEEK[").size(), 3u);
}

TEST_F(ImapDovecot, SkipAndOnlyIgnoreCase) {
  dovecot.seed("INBOX", sample_messages(1, 2));
  dovecot.seed("Archivo", sample_messages(10, 1));
  dovecot.seed("Todos", sample_messages(20, 1));
  auto names = [](const Json& result) {
    std::vector<std::string> out;
    for (const auto& f : result["folders"]) out.push_back(f["name"]);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(sync(tls(), {}, {}, {"todos"})), (std::vector<std::string>{"Archivo", "INBOX"}));
  EXPECT_EQ(names(sync(tls(), {}, {"inbox"})), (std::vector<std::string>{"INBOX"}));
  EXPECT_EQ(names(sync(tls(), {}, {"ARCHIVO", "todos"}, {"Todos"})), (std::vector<std::string>{"Archivo"}));
}

TEST_F(ImapDovecot, OlderMailPagesBelowBefore) {
  dovecot.seed("INBOX", sample_messages(1, 150));
  // Zero for both numbers asks for the defaults: start from the newest message and take a page of
  // 100, here positions 50 to 149.
  Json newest = Json::parse(mail::mail_imap_older(fake.app, tls(), "INBOX", 0, 0).text);
  auto all = uids_of(newest);
  ASSERT_EQ(all.size(), 150u);
  EXPECT_EQ(fetched_uids(newest), std::vector<uint32_t>(all.end() - 100, all.end()));
  EXPECT_EQ(newest["name"], "INBOX");

  // The bound is exclusive: ten messages below position 50 are positions 40 to 49. Below the
  // oldest message the page is empty rather than an error.
  Json page = Json::parse(mail::mail_imap_older(fake.app, tls(), "INBOX", all[50], 10).text);
  EXPECT_EQ(fetched_uids(page), std::vector<uint32_t>(all.begin() + 40, all.begin() + 50));
  EXPECT_TRUE(Json::parse(mail::mail_imap_older(fake.app, tls(), "INBOX", all[0], 10).text)["messages"].empty());
}

TEST_F(ImapDovecot, StoreMoveRemoveAppend) {
  dovecot.seed("INBOX", sample_messages(1, 4));
  dovecot.create_folder("Archivo");
  auto all = uids_of(sync(tls())["folders"][0]);

  // The last argument chooses between adding the flags (true) and removing them (false). Success
  // answers null.
  EXPECT_EQ(mail::mail_imap_store(fake.app, tls(), "INBOX", {all[0], all[1]}, {"\\Seen", "\\Flagged"}, true), nullptr);
  // Removes one flag from one message, so the checks below can tell a removal from a replacement:
  // \Seen must survive it.
  mail::mail_imap_store(fake.app, tls(), "INBOX", {all[1]}, {"\\Flagged"}, false);
  Json after = sync(tls(), {})["folders"][0]["messages"];
  EXPECT_TRUE(has_flag(after[0], "\\Seen") && has_flag(after[0], "\\Flagged"));
  EXPECT_TRUE(has_flag(after[1], "\\Seen") && !has_flag(after[1], "\\Flagged"));
  EXPECT_FALSE(has_flag(after[2], "\\Seen"));

  // The move answers with the UID the message got in the destination, which has no relation to its
  // old one; the listing of "Archivo" must hold exactly that UID.
  Json moved = mail::mail_imap_move(fake.app, tls(), "INBOX", "Archivo", {all[2]});
  EXPECT_GT(moved.get<uint32_t>(), 0u);  // COPYUID
  Json archive = sync(tls(), {}, {"Archivo"})["folders"][0];
  EXPECT_EQ(uids_of(archive), std::vector<uint32_t>{moved.get<uint32_t>()});
  EXPECT_EQ(archive["messages"][0]["parsed"]["subject"], "Mensaje 3");

  EXPECT_EQ(mail::mail_imap_remove(fake.app, tls(), "INBOX", {all[3]}), nullptr);
  EXPECT_EQ(uids_of(sync(tls())["folders"][0]), (std::vector<uint32_t>{all[0], all[1]}));

  Json appended = mail::mail_imap_append(fake.app, tls(), "Archivo", sample_message(99), {"\\Seen"});
  // UIDs grow within a folder, so the appended message must be numbered above the one moved there
  // earlier.
  EXPECT_GT(appended.get<uint32_t>(), moved.get<uint32_t>());  // APPENDUID
  Json archive2 = sync(tls(), {}, {"Archivo"})["folders"][0];
  EXPECT_EQ(archive2["messages"][1]["uid"], appended);
  EXPECT_TRUE(has_flag(archive2["messages"][1], "\\Seen"));

  // APPEND is the session's third command, hence A3. An extra command sent before it would shift
  // the tag and break this check.
  std::string refused = failure_of([&] { mail::mail_imap_append(fake.app, tls(), "NoExiste", "x", {}); });
  EXPECT_TRUE(refused.starts_with("protocol: A3 NO [TRYCREATE] Mailbox doesn't exist: NoExiste")) << refused;
}

TEST_F(ImapDovecot, AppendMessageBuildsTheMime) {
  dovecot.create_folder("Enviados");
  mail::ExportMessage message;
  message.from = {std::string("Ana"), "ana@pelmora.test"};
  message.to = {{std::nullopt, "beto@pelmora.test"}};
  message.bcc = {{std::nullopt, "oculto@pelmora.test"}};
  message.subject = "Enviado desde Pelmora";
  message.date = "2025-12-01T10:00:00Z";
  message.message_id = "<sent-1@pelmora.test>";
  message.text = "Hola,\n\nsaludos";
  // Without TLS the relay can read the APPEND together with the message bytes behind it, which the
  // Bcc check at the end needs.
  RecordingRelay relay(dovecot.imap_port);
  Json uid = mail::mail_imap_append_message(fake.app, dovecot_args(relay.port(), "none"), "Enviados", message, {});
  EXPECT_GT(uid.get<uint32_t>(), 0u);
  auto appends = relay.lines_with("APPEND");
  ASSERT_EQ(appends.size(), 1u);
  // An empty flag list still goes out as "()", and the brace opens the literal that announces the
  // message size.
  EXPECT_TRUE(appends[0].starts_with("A3 APPEND \"Enviados\" () {")) << appends[0];
  Json sent = sync(tls(), {}, {"Enviados"})["folders"][0]["messages"][0];
  EXPECT_EQ(sent["uid"], uid);
  EXPECT_EQ(sent["parsed"]["subject"], "Enviado desde Pelmora");
  // The parsed ID comes without the angle brackets it was written with.
  EXPECT_EQ(sent["parsed"]["messageId"], "sent-1@pelmora.test");
  EXPECT_NE(relay.client_bytes().find("Bcc: oculto@pelmora.test"), std::string::npos);  // the sent copy keeps Bcc
}

TEST_F(ImapDovecot, BadFolderOrFlagFailsWithConfigAndSendsNothing) {
  // One relay serves the four refused commands, so the final empty recording proves that none of
  // them even reached the login.
  RecordingRelay relay(dovecot.imap_port);
  auto m = dovecot_args(relay.port(), "none");
  // Unchecked, this flag would close the list and start a second command. The error text shows CR
  // and LF as one space each, hence the two spaces before A9.
  EXPECT_EQ(failure_of([&] { mail::mail_imap_store(fake.app, m, "INBOX", {1}, {"\\Seen)\r\nA9 EXPUNGE"}, true); }),
            "config: la marca no sirve para IMAP: \\Seen)  A9 EXPUNGE");
  EXPECT_EQ(failure_of([&] { mail::mail_imap_move(fake.app, m, "INBOX", "x\r\nA9 DELETE INBOX", {1}); }),
            "config: el nombre de la carpeta tiene un salto de línea o un carácter nulo");
  // A space separates flags inside the list, so "a b" would be read as two.
  EXPECT_TRUE(failure_of([&] { mail::mail_imap_append(fake.app, m, "INBOX", "x", {"a b"}); }).starts_with("config: "));
  EXPECT_TRUE(failure_of([&] { mail::mail_imap_remove(fake.app, m, "a\nb", {1}); }).starts_with("config: "));
  EXPECT_EQ(relay.client_bytes(), "");
}

TEST_F(ImapDovecot, PartFetchByIndexAndContentId) {
  dovecot.seed("INBOX", {message_with_parts(), sample_message(2)}, "");
  auto all = uids_of(sync(tls())["folders"][0]);

  // Indexes count attachments from zero and pass over the inline picture: nota.txt is 0,
  // informe.pdf is 1, and 2 is missing. The size is that of the decoded data: 12 base64 characters
  // without padding make 9 bytes.
  Json second = mail::mail_imap_attachment(fake.app, tls(), "INBOX", all[0], 1);
  EXPECT_EQ(second["name"], "informe.pdf");
  EXPECT_EQ(second["mime"], "application/pdf");
  EXPECT_EQ(second["dataBase64"], "JVBERi0xLjQK");
  EXPECT_EQ(second["size"], 9u);
  EXPECT_TRUE(second["cid"].is_null());
  EXPECT_EQ(failure_of([&] { mail::mail_imap_attachment(fake.app, tls(), "INBOX", all[0], 2); }),
            "missing: el correo no trae ese adjunto");

  // The picture is found by its Content-ID, reported without angle brackets so that it equals what
  // follows "cid:" in the HTML. A message without pictures gives an empty array, whereas an
  // unknown UID is an error.
  Json pictures = mail::mail_imap_inline(fake.app, tls(), "INBOX", all[0]);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]["cid"], "logo@x");
  EXPECT_EQ(pictures[0]["dataBase64"], "iVBORw0KGgo=");
  EXPECT_EQ(mail::mail_imap_inline(fake.app, tls(), "INBOX", all[1]), Json::array());

  EXPECT_EQ(failure_of([&] { mail::mail_imap_inline(fake.app, tls(), "INBOX", all[1] + 100); }),
            "missing: el correo ya no está en esa carpeta");
  // Still unread after every fetch.
  EXPECT_EQ(dovecot.doveadm(std::string("search -u ") + DovecotServer::kUser + " mailbox INBOX SEEN"), "");
}

// Without UIDPLUS a plain EXPUNGE would take what another client only marked.
class ImapDovecotWithoutUidplus : public ImapDovecot {
 protected:
  ImapDovecotWithoutUidplus() : ImapDovecot(DovecotOptions{.uidplus = false}) {}
};

TEST_F(ImapDovecotWithoutUidplus, RemoveLeavesMessagesMarkedByAnotherClient) {
  dovecot.seed("INBOX", sample_messages(1, 3));
  // Message 0 gets marked by the other client, 1 goes to the remove and 2 to the move, so each
  // mark can be traced to its cause.
  auto all = uids_of(sync(tls())["folders"][0]);
  dovecot.doveadm(std::string("flags add -u ") + DovecotServer::kUser + " '\\Deleted' mailbox INBOX uid " +
                  std::to_string(all[0]));

  // Neither a remove nor a move answers success while the message stays.
  EXPECT_EQ(failure_of([&] { mail::mail_imap_remove(fake.app, tls(), "INBOX", {all[1]}); }),
            "protocol: " + std::string(mail::kExpungeBlocked));
  dovecot.doveadm(std::string("mailbox create -u ") + DovecotServer::kUser + " Archive");
  EXPECT_EQ(failure_of([&] { mail::mail_imap_move(fake.app, tls(), "INBOX", "Archive", {all[2]}); }),
            "protocol: " + std::string(mail::kExpungeBlocked));
  EXPECT_EQ(uids_of(sync(tls())["folders"][0]), all);  // nothing expunged: all stay marked
  std::string flags = flags_seen_by_doveadm("INBOX");
  // Counts \Deleted by its capital D; no \Draft is set here to confuse it. The three are the other
  // client's mark and those left by the refused remove and move.
  EXPECT_EQ(std::count(flags.begin(), flags.end(), 'D'), 3) << flags;

  // Once nothing else is marked, the expunge runs.
  dovecot.doveadm(std::string("flags remove -u ") + DovecotServer::kUser + " '\\Deleted' mailbox INBOX uid " +
                  std::to_string(all[0]));
  // The two messages still carry their marks from the refused calls. With message 0 unmarked, the
  // marked set equals the requested one, so a plain EXPUNGE takes nothing else.
  mail::mail_imap_remove(fake.app, tls(), "INBOX", {all[1], all[2]});
  EXPECT_EQ(uids_of(sync(tls())["folders"][0]), (std::vector<uint32_t>{all[0]}));
}

TEST_F(ImapDovecotWithoutUidplus, RemoveSendsSearchThenExpunge) {
  dovecot.seed("INBOX", sample_messages(1, 2));
  auto all = uids_of(sync(tls())["folders"][0]);
  RecordingRelay relay(dovecot.imap_port);
  mail::mail_imap_remove(fake.app, dovecot_args(relay.port(), "none"), "INBOX", {all[0]});
  // The tags prove the order: the search for marked messages is A5 and the expunge follows
  // directly as A6. The \r stays because lines_with cuts at \n alone.
  EXPECT_EQ(relay.lines_with("EXPUNGE"), (std::vector<std::string>{"A6 EXPUNGE\r"}));
  EXPECT_EQ(relay.lines_with("SEARCH"), (std::vector<std::string>{"A5 UID SEARCH DELETED\r"}));
}

}  // namespace
}  // namespace pelmora::testing
