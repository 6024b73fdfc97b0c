// Letters fetched without the bytes of their big attachments, against a real Dovecot: the
// parsed record must be the one the whole letter gives.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <set>
#include <string_view>

#include "fakes/test_support.h"
#include "imap/imap_fixture.h"
#include "mail/imap/imap_folders.h"
#include "mail/imap/imap_session.h"
#include "mime/parser.h"

namespace pelmora::testing {
namespace {

// `n` bytes of noise as base64 lines of 76.
std::string base64_of(std::size_t n, unsigned seed) {
  // The alphabet is standard base64. The generator's output for a given seed is fixed by the C++
  // standard, so a letter built here has the same bytes on each run and a mismatch can be
  // reproduced.
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  std::string out, line;
  for (std::size_t i = 0; i < n; i += 3) {
    // Up to three bytes are packed into 24 bits and cut into four groups of six. The casts to
    // uint8_t matter where char is signed: a byte above 0x7F would otherwise be sign-extended and
    // overwrite the bits of the bytes before it.
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < n) v |= static_cast<uint8_t>(bytes[i + 2]);
    line += kAlphabet[(v >> 18) & 63];
    line += kAlphabet[(v >> 12) & 63];
    // Missing input bytes become padding: 50000 bytes leave two over after 16666 groups and end in
    // one "=", while 50001 divide evenly and end in none.
    line += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    line += i + 2 < n ? kAlphabet[v & 63] : '=';
    // A full line holds 19 groups, or 57 input bytes, so the length can only hit 76 exactly at the
    // end of a group.
    if (line.size() == 76) {
      out += line + "\r\n";
      line.clear();
    }
  }
  // The last short line gets its CRLF too, so a boundary delimiter can be appended directly. 30720
  // bytes give 538 full lines and one of 72 characters.
  if (!line.empty()) out += line + "\r\n";
  return out;
}

// Printable lines of `n` bytes in all, for 7bit and quoted-printable bodies.
std::string lines_of(std::size_t n, char first) {
  std::string out;
  // Whole lines of 72 bytes, CRLF included, are added until the size is reached, so the result is
  // rounded up: 30000 gives 417 lines, or 30024 bytes.
  while (out.size() < n) {
    // The line number modulo 20 is added to the first character, so neighbouring lines differ.
    // Starting at 'a' the lines run to 't', and from '!' to '4'; neither range contains "=", which
    // would be an escape in quoted-printable.
    out += std::string(70, static_cast<char>(first + out.size() / 72 % 20));
    out += "\r\n";
  }
  return out;
}

// Builds the top headers and the blank line that ends them, so callers append the body directly.
// The subject doubles as the left side of the Message-ID and should therefore be a single word
// without spaces.
std::string head(const std::string& subject, const std::string& content_type) {
  return "Message-ID: <" + subject +
         "@pelmora.test>\r\n"
         "From: =?utf-8?q?Ana_Mar=C3=ADa?= <ana@pelmora.test>\r\nTo: beto@pelmora.test\r\n"
         "Subject: " +
         subject +
         "\r\nDate: Mon, 01 Dec 2025 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
         "Content-Type: " +
         content_type + "\r\n\r\n";
}

// Makes one base64 part, headers included, to be placed right after a delimiter line. The same
// parameters go on both Content-Type and Content-Disposition, so name_params must begin with its
// own "; ".
std::string attachment(const std::string& type, const std::string& name_params, std::size_t bytes, unsigned seed) {
  return "Content-Type: " + type + name_params + "\r\nContent-Disposition: attachment" + name_params +
         "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64_of(bytes, seed);
}

// Both constants are complete parts, with header, blank line and body. Their final CRLF is needed
// because the next delimiter must start on a new line.
const std::string kText = "Content-Type: text/plain; charset=utf-8\r\n\r\nHola, te mando lo hablado.\r\n";
const std::string kHtml = "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Hola, te mando <b>lo hablado</b>.</p>\r\n";

// One row of the table the tests share. leaves_out also sets the direction of the byte comparison:
// fetching by parts must cost fewer bytes when it is true, and at least as many when it is false.
struct Letter {
  std::string label;
  std::string raw;
  bool leaves_out;  // has a part worth leaving out
};

// The order of the rows matters to the tests: on a freshly seeded inbox row i gets UID i + 1, and
// the flag and expunge commands name such UIDs directly.
std::vector<Letter> letters() {
  const std::string pdf30k = attachment("application/pdf", "; name=\"a.pdf\"", 30 * 1024, 1);
  std::vector<Letter> out;
  out.push_back({"plain", head("plain", "text/plain; charset=utf-8") + "Solo texto.\r\n", false});
  out.push_back(
      {"html alternative",
       head("alt", "multipart/alternative; boundary=\"a1\"") + "--a1\r\n" + kText + "--a1\r\n" + kHtml + "--a1--\r\n",
       false});
  // Text before the first delimiter and after the closing one belongs to no part, so this row also
  // checks that a letter rebuilt from its parts gives the same record as one that has them.
  out.push_back({"mixed 30k 200k 1M",
                 head("mixed", "multipart/mixed; boundary=\"m1\"") +
                     "This is a multi-part message in MIME format.\r\n--m1\r\n" + kText + "--m1\r\n" + pdf30k +
                     "--m1\r\n" + attachment("image/jpeg", "; name=\"foto.jpg\"", 200 * 1024, 2) + "--m1\r\n" +
                     attachment("application/zip", "; name=\"todo.zip\"", 1024 * 1024, 3) + "--m1--\r\nepilogo\r\n",
                 true});
  // The image is inline and referred to by the HTML through its Content-ID, yet it is still
  // expected to be left out: being an attachment by disposition is not required.
  out.push_back({"related with cid image",
                 head("related", "multipart/related; boundary=\"r1\"; type=\"text/html\"") + "--r1\r\n" +
                     "Content-Type: text/html; charset=utf-8\r\n\r\n<p><img src=\"cid:logo@x\"></p>\r\n--r1\r\n"
                     "Content-Type: image/png; name=\"logo.png\"\r\nContent-ID: <logo@x>\r\n"
                     "Content-Disposition: inline; filename=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                     base64_of(40000, 4) + "--r1--\r\n",
                 true});
  // The attachment sits beside a nested multipart, so the text is one level deeper than the PDF
  // and the part numbers asked for have to follow the tree.
  out.push_back({"mixed > alternative + attachment",
                 head("nested", "multipart/mixed; boundary=\"n1\"") +
                     "--n1\r\nContent-Type: multipart/alternative; boundary=\"n2\"\r\n\r\n--n2\r\n" + kText +
                     "--n2\r\n" + kHtml + "--n2--\r\n\r\n--n1\r\n" + pdf30k + "--n1--\r\n",
                 true});
  // The first name is split over two numbered continuations with percent-encoding; the second is
  // an encoded word found only on Content-Type, in a part without a Content-Disposition. Both
  // names must come out as they do from the whole letter.
  out.push_back({"RFC 2231 and encoded-word names",
                 head("names", "multipart/mixed; boundary=\"w1\"") + "--w1\r\n" + kText + "--w1\r\n" +
                     "Content-Type: application/pdf\r\nContent-Disposition: attachment;\r\n"
                     " filename*0*=utf-8''Informe%20a%C3%B1o;\r\n filename*1*=%20final.pdf\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n" +
                     base64_of(50000, 5) + "--w1\r\n" +
                     "Content-Type: application/vnd.ms-excel; name=\"=?utf-8?B?Q3VlbnRhcyBkZWwgYcOxby54bHM=?=\"\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n" +
                     base64_of(60000, 6) + "--w1--\r\n",
                 true});
  out.push_back({"attachment without a name",
                 head("noname", "multipart/mixed; boundary=\"u1\"") + "--u1\r\n" + kText +
                     "--u1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                     base64_of(50001, 7) + "--u1--\r\n",
                 true});
  // A complete letter with its own headers and boundary, embedded below as a message/rfc822 part,
  // so one attachment lies inside the forwarded letter and another beside it.
  std::string inner = head("inner", "multipart/mixed; boundary=\"i1\"") + "--i1\r\n" + kText + "--i1\r\n" +
                      attachment("application/pdf", "; name=\"dentro.pdf\"", 40000, 8) + "--i1--\r\n";
  out.push_back({"forwarded letter with an attachment inside",
                 head("forward", "multipart/mixed; boundary=\"f1\"") + "--f1\r\n" + kText +
                     "--f1\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\n" + inner +
                     "--f1\r\n" + attachment("application/pdf", "; name=\"fuera.pdf\"", 40000, 9) + "--f1--\r\n",
                 true});
  // A signature covers the exact bytes of the first part, so nothing is expected to be saved here,
  // although the same PDF is left out of the nested letter above.
  out.push_back({"signed with an attachment",
                 head("signed",
                      "multipart/signed; boundary=\"s1\"; micalg=pgp-sha256; "
                      "protocol=\"application/pgp-signature\"") +
                     "--s1\r\nContent-Type: multipart/mixed; boundary=\"s2\"\r\n\r\n--s2\r\n" + kText + "--s2\r\n" +
                     pdf30k +
                     "--s2--\r\n\r\n--s1\r\nContent-Type: application/pgp-signature; name=\"signature.asc\"\r\n\r\n"
                     "-----BEGIN PGP SIGNATURE-----\r\n\r\niQEzBAEBCAAdFiEE\r\n=abcd\r\n-----END PGP SIGNATURE-----\r\n"
                     "\r\n--s1--\r\n",
                 false});
  // The big part is the ciphertext itself, without which there is nothing to decrypt, so its size
  // and its application type do not make it one to leave out.
  out.push_back({"PGP/MIME encrypted",
                 head("encrypted", "multipart/encrypted; boundary=\"e1\"; protocol=\"application/pgp-encrypted\"") +
                     "--e1\r\nContent-Type: application/pgp-encrypted\r\n\r\nVersion: 1\r\n--e1\r\n"
                     "Content-Type: application/octet-stream; name=\"encrypted.asc\"\r\n\r\n"
                     "-----BEGIN PGP MESSAGE-----\r\n\r\n" +
                     lines_of(40000, 'A') + "-----END PGP MESSAGE-----\r\n--e1--\r\n",
                 false});
  // Here the PDF is the letter's whole body, with no multipart around it, and no saving is
  // expected. The raw text is written without head(), so it also lacks To and Date.
  out.push_back({"top-level pdf", "", false});
  out.back().raw =
      "Message-ID: <pdf@pelmora.test>\r\nFrom: ana@pelmora.test\r\nSubject: pdf\r\nMIME-Version: 1.0\r\n"
      "Content-Type: application/pdf; name=\"solo.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      base64_of(50000, 10);
  // The calendar data comes twice, as a text/calendar alternative and as a base64 .ics attachment
  // beside a PDF, to check that the invitation reads the same however the letter is fetched.
  out.push_back({"invite and ics attachment",
                 head("invite", "multipart/mixed; boundary=\"c1\"") +
                     "--c1\r\nContent-Type: multipart/alternative; boundary=\"c2\"\r\n\r\n--c2\r\n" + kText +
                     "--c2\r\nContent-Type: text/calendar; charset=utf-8; method=REQUEST\r\n\r\n"
                     "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:1@x\r\nSUMMARY:Cita\r\n"
                     "DTSTART:20251201T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n--c2--\r\n\r\n--c1\r\n" +
                     "Content-Type: application/ics; name=\"invite.ics\"\r\nContent-Disposition: attachment; "
                     "filename=\"invite.ics\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                     base64_of(30000, 11) + "--c1\r\n" + pdf30k + "--c1--\r\n",
                 true});
  // The tail of the first attachment makes encoded and decoded sizes differ: =00 and =FF are one
  // byte each and the final "=" joins the next line, so 30036 encoded bytes decode to 30029. The
  // 7bit part has no such difference.
  out.push_back({"quoted-printable and 7bit attachments",
                 head("encodings", "multipart/mixed; boundary=\"q1\"") + "--q1\r\n" + kText +
                     "--q1\r\nContent-Type: application/octet-stream; name=\"qp.bin\"\r\n"
                     "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
                     lines_of(30000, 'a') + "=00=FF=\r\nfin\r\n--q1\r\n" +
                     "Content-Type: application/x-binaryish; name=\"seven.bin\"\r\n"
                     "Content-Transfer-Encoding: 7bit\r\n\r\n" +
                     lines_of(40000, '!') + "--q1--\r\n",
                 true});
  // Dovecot will not tell a decoded size in a letter it cannot decode ("=" not followed by
  // hex digits): the letter comes whole.
  out.push_back({"undecodable quoted-printable beside a big attachment",
                 head("badqp", "multipart/mixed; boundary=\"b1\"") + "--b1\r\n" +
                     "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                     "precio =ZZ final\r\n--b1\r\n" +
                     pdf30k + "--b1--\r\n",
                 false});
  // Over 100,000 bytes and marked as an attachment, yet expected to come whole: size and
  // disposition alone do not get a part left out when its type is text.
  out.push_back({"big text attachment",
                 head("bigtext", "multipart/mixed; boundary=\"t1\"") + "--t1\r\n" + kText +
                     "--t1\r\nContent-Type: text/plain; charset=utf-8; name=\"log.txt\"\r\n"
                     "Content-Disposition: attachment; filename=\"log.txt\"\r\n\r\n" +
                     lines_of(100000, 'a') + "--t1--\r\n",
                 false});
  return out;
}

// Joins UID, size, flags and parsed fields into one string, so a single comparison covers them.
// The flags print as a JSON array, which makes the first " {" the start of the parsed record; the
// test against the raw letter cuts there to drop what the parser does not know.
std::string record(const mail::ImapMessage& m) {
  return std::to_string(m.uid) + " " + std::to_string(m.size) + " " + Json(m.flags).dump() + " " +
         mail::serialize_parsed_field(m.parsed).dump();
}

// The UIDs a "TAG UID FETCH <set> (...)" line names.
std::vector<uint32_t> uids_named(const std::string& line) {
  // The line must contain "FETCH ", as those picked by "UID FETCH " do. From "A5 UID FETCH 3,7:9
  // (FLAGS)" the set is "3,7:9" and the result 3, 7, 8, 9.
  std::string set = line.substr(line.find("FETCH ") + 6);
  set = set.substr(0, set.find(' '));
  std::vector<uint32_t> out;
  std::size_t start = 0;
  // After the last item start becomes the set's size plus one, which ends the loop. An empty item
  // or "*" would make stoul throw.
  while (start <= set.size()) {
    std::size_t end = set.find(',', start);
    if (end == std::string::npos) end = set.size();
    std::string range = set.substr(start, end - start);
    std::size_t colon = range.find(':');
    uint32_t low = static_cast<uint32_t>(std::stoul(range.substr(0, colon)));
    uint32_t high = colon == std::string::npos ? low : static_cast<uint32_t>(std::stoul(range.substr(colon + 1)));
    for (uint32_t uid = low; uid <= high; ++uid) out.push_back(uid);
    start = end + 1;
  }
  return out;
}

// The records of two fetches, equal one by one; a difference names its index and shows both
// records from a little before where they part (a whole list printed is cut off after 32).
void expect_same_records(const std::vector<std::string>& parts, const std::vector<std::string>& whole) {
  // A fatal assertion only leaves this helper, not the test that called it, and it keeps the loop
  // from indexing past the shorter list.
  ASSERT_EQ(parts.size(), whole.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == whole[i]) continue;
    std::size_t at = 0;
    while (at < parts[i].size() && at < whole[i].size() && parts[i][at] == whole[i][at]) ++at;
    // Clamped at zero because the subtraction is unsigned and would wrap. A difference at byte 500
    // prints from 420 on; if one record is a prefix of the other, the position is the shorter
    // one's length, which substr still accepts.
    const std::size_t from = at > 80 ? at - 80 : 0;
    ADD_FAILURE() << "record " << i << " differs at byte " << at << "\n by parts: " << parts[i].substr(from, 240)
                  << "\n whole:    " << whole[i].substr(from, 240);
  }
}

class PartFetchDovecot : public ::testing::Test {
 protected:
  // Logs in directly or through a relay, depending on the port, and hands the session to the
  // caller.
  mail::ImapSession login(uint16_t port, bool binary) {
    auto session = mail::imap_login({"127.0.0.1", port, "none"}, DovecotServer::kUser,
                                    {mail::ImapCredential::Kind::Password, DovecotServer::kPassword});
    // Checked before the next line overwrites it: without the server's own BINARY, a by-parts run
    // would not be testing what it claims. It is EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(session.binary) << "Dovecot offers BINARY";
    // This flag is the switch between the two paths compared: cleared, the session fetches letters
    // whole as if the server lacked BINARY.
    session.binary = binary;
    return session;
  }
  // Runs commands on the inbox in a session of its own. \Recent goes to the first session that
  // sees a message: this one, so the sessions compared see the same flags.
  void on_inbox(std::initializer_list<std::string_view> commands = {}) {
    // Has to run before the fetches being compared, even with no commands, since the select is
    // what takes \Recent away from them.
    auto session = login(dovecot.imap_port, true);
    mail::imap_select(session, "INBOX");
    for (std::string_view command : commands) mail::imap_command(session, std::string(command));
  }
  // The messages and missing UIDs of one fetch, and the bytes the server sent for it.
  struct Fetched {
    std::vector<std::string> records;
    std::vector<uint32_t> missing;
    std::size_t bytes = 0;
    std::vector<std::string> fetch_commands;
  };
  Fetched fetch(const std::vector<uint32_t>& uids, bool by_parts) {
    // A relay for each fetch keeps the recorded lines and byte counts of one run apart from
    // another's. Declared before the session, it is destroyed after it.
    RecordingRelay relay(dovecot.imap_port);
    auto session = login(relay.port(), by_parts);
    uint32_t validity = mail::imap_select(session, "INBOX");
    // Taken after login and select, so their answers do not count and only the cost of the fetch
    // is compared.
    std::size_t before = relay.server_bytes();
    Fetched out;
    auto messages = mail::imap_fetch_messages(session, "INBOX", validity, uids, &out.missing);
    out.bytes = relay.server_bytes() - before;
    out.fetch_commands = relay.lines_with("UID FETCH ");
    for (const auto& m : messages) out.records.push_back(record(m));
    return out;
  }

  DovecotServer dovecot;
};

TEST_F(PartFetchDovecot, EveryLetterParsesAsItsWholeBytesDo) {
  auto table = letters();
  std::vector<std::string> raws;
  for (const auto& letter : table) raws.push_back(letter.raw);
  dovecot.seed("INBOX", raws);
  on_inbox();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const uint32_t uid = static_cast<uint32_t>(i + 1);
    // One UID per fetch, so the byte comparison is about a single letter and a gain on one cannot
    // hide a loss on another.
    Fetched whole = fetch({uid}, false);
    Fetched parts = fetch({uid}, true);
    ASSERT_EQ(whole.records.size(), 1u) << table[i].label;
    // The whole path parses the very bytes the server holds.
    EXPECT_EQ(whole.records[0].substr(whole.records[0].find(" {")),
              " " + mail::serialize_parsed_field(mail::parse_message(table[i].raw)).dump())
        << table[i].label;
    EXPECT_EQ(parts.records, whole.records) << table[i].label;
    // Where nothing can be left out, asking by parts still pays for the structure and then gets
    // the same content, so it may not come out cheaper.
    if (table[i].leaves_out) EXPECT_LT(parts.bytes, whole.bytes) << table[i].label;
    else EXPECT_GE(parts.bytes, whole.bytes) << table[i].label;
  }
}

TEST_F(PartFetchDovecot, MissingUidsFlagsAndOrderStayAsTheWholeFetchGivesThem) {
  auto table = letters();
  std::vector<std::string> raws;
  // Enough letters for several commands of each kind, mixed kinds side by side.
  for (int round = 0; round < 3; ++round)
    for (const auto& letter : table) raws.push_back(letter.raw);
  dovecot.seed("INBOX", raws);
  // UIDs do not shift after an expunge, so removing 4 leaves a gap and the others keep their
  // letters. Flags go on 3, 5 and 20 to check that they stay with the right letter.
  on_inbox({"UID STORE 3,5,20 +FLAGS (\\Flagged $Work)", "UID STORE 4 +FLAGS (\\Deleted)", "EXPUNGE"});
  // 900 and 901 do not exist and stand at the two ends of the request; with the expunged 4, the
  // missing list must come back in request order, not sorted.
  std::vector<uint32_t> uids = {900, 1, 2, 3, 4, 5, 6};
  for (uint32_t uid = 7; uid <= raws.size(); ++uid) uids.push_back(uid);
  uids.push_back(901);
  Fetched whole = fetch(uids, false);
  Fetched parts = fetch(uids, true);
  EXPECT_EQ(parts.missing, (std::vector<uint32_t>{900, 4, 901}));
  EXPECT_EQ(parts.missing, whole.missing);
  ASSERT_EQ(parts.records.size(), raws.size() - 1);
  expect_same_records(parts.records, whole.records);
  // The unknown 900 yields no record, so index 2 is UID 3, one of the flagged letters.
  EXPECT_NE(parts.records[2].find("\\Flagged"), std::string::npos);
  EXPECT_LT(parts.bytes, whole.bytes);
}

TEST_F(PartFetchDovecot, EachChunksBodiesGoOutBeforeTheNextChunksStructures) {
  auto table = letters();
  std::size_t badqp = 0;
  while (table[badqp].label.find("undecodable") == std::string::npos) ++badqp;
  // Three chunks; the letter the server will not give by parts, an expunged UID and an
  // unknown one only in the middle chunk, so its fallbacks land while other chunks are asked.
  std::vector<std::string> raws;
  uint32_t refused_uid = 0;
  for (std::size_t i = 0; i < 55; ++i) {
    std::size_t kind = i % table.size();
    // With 15 rows the undecodable letter falls at 13, 28 and 43; the first and last are swapped
    // for the plain one, leaving only index 28, which is UID 29.
    if (kind == badqp && (i < 20 || i >= 40)) kind = 0;
    if (kind == badqp) refused_uid = static_cast<uint32_t>(i + 1);
    raws.push_back(table[kind].raw);
  }
  // Guards the setup: if the table changed so that no such letter fell in the middle, the fallback
  // checked at the end would not be exercised.
  ASSERT_NE(refused_uid, 0u);
  dovecot.seed("INBOX", raws);
  on_inbox({"UID STORE 31 +FLAGS (\\Deleted)", "EXPUNGE", "UID STORE 25 +FLAGS (\\Flagged)"});
  std::vector<uint32_t> uids;
  for (uint32_t uid = 1; uid <= raws.size(); ++uid) {
    uids.push_back(uid);
    // Places the unknown UID right after the refused letter and shortly before the expunged 31,
    // hence the expected missing order of 900, then 31.
    if (uid == 29) uids.push_back(900);
  }
  Fetched whole = fetch(uids, false);
  Fetched parts = fetch(uids, true);
  EXPECT_EQ(parts.missing, (std::vector<uint32_t>{900, 31}));
  EXPECT_EQ(parts.missing, whole.missing);
  ASSERT_EQ(parts.records.size(), raws.size() - 1);
  expect_same_records(parts.records, whole.records);
  EXPECT_LT(parts.bytes, whole.bytes);

  // Every body or parts command names only letters whose structures were asked before it, and
  // between two structure commands the earlier chunk's bodies have already gone out.
  std::set<uint32_t> structured;
  // Holds the running count of body commands at each structure command. For the order structure,
  // body, body, structure, body, structure it is 0, 2, 3, and a strict rise means bodies went out
  // in between.
  std::vector<std::size_t> bodies_before_structure;
  std::size_t bodies = 0;
  bool refused_whole = false;
  for (const auto& line : parts.fetch_commands) {
    auto named = uids_named(line);
    if (line.find("BODYSTRUCTURE") != std::string::npos) {
      bodies_before_structure.push_back(bodies);
      structured.insert(named.begin(), named.end());
      continue;
    }
    ++bodies;
    for (uint32_t uid : named) EXPECT_TRUE(structured.count(uid)) << uid << " in " << line;
    // The closing bracket right after the opening one marks a request for the whole letter; a
    // numbered part such as BODY.PEEK[1] does not match. The UID must also be alone in its
    // command.
    if (named == std::vector<uint32_t>{refused_uid} && line.find("BODY.PEEK[]") != std::string::npos)
      refused_whole = true;
  }
  // Fatal because the lines below index three entries, one for each chunk.
  ASSERT_EQ(bodies_before_structure.size(), 3u);
  EXPECT_EQ(bodies_before_structure[0], 0u);
  EXPECT_LT(bodies_before_structure[0], bodies_before_structure[1]);
  EXPECT_LT(bodies_before_structure[1], bodies_before_structure[2]);
  EXPECT_TRUE(refused_whole) << "the undecodable letter is asked whole after its parts were refused";
}

}  // namespace
}  // namespace pelmora::testing
