// The import's JSON text against the tree serialisers the rest of the back end uses.
#include <gtest/gtest.h>

#include "import/import_json.h"
#include "support/base64.h"

namespace pelmora::mail {
namespace {

// Runs one callback on a fresh writer and returns the text it appended, so a single call can be
// compared as a value.
std::string written(const std::function<void(JsonTextWriter&)>& write) {
  std::string out;
  JsonTextWriter writer(out);
  write(writer);
  return out;
}

TEST(JsonTextWriter, TextsAreEscapedAndRepairedAsTheTreeDoes) {
  struct Case {
    std::string text;
    const char* exact;  // the written form where it matters
  };
  // The last row has no exact form: a stray 0xff and a cut three-byte sequence must be repaired to
  // the same value the tree gives, whatever the spelling. The row with control bytes passes its
  // length because it ends in a NUL.
  const Case cases[] = {
      {"plano", "\"plano\""},
      {"", "\"\""},
      {"comillas \" y \\ barra", "\"comillas \\\" y \\\\ barra\""},
      {"\n\t\r\b\f", "\"\\n\\t\\r\\b\\f\""},
      {std::string("\x01\x1f\x7f\0", 4), "\"\\u0001\\u001f\x7f\\u0000\""},
      {"ñandú 😀", "\"ñandú 😀\""},
      {"mal \xff byte \xe2\x82", nullptr},
  };
  for (const Case& c : cases) {
    std::string out = written([&](JsonTextWriter& w) { w.text(c.text); });
    EXPECT_EQ(Json::parse(out), json_text(c.text)) << out;
    if (c.exact) {
      EXPECT_EQ(out, c.exact);
    }
  }
  // Every byte, at every place in an eight-byte word, among plain ASCII and UTF-8 letters.
  for (int byte = 0; byte < 0x80; ++byte) {
    // The byte goes in at offsets 0, 2, up to 16. Offset 10 falls between the two bytes of the
    // first ñ, so that text is not UTF-8 and the repair path is compared as well; a plain dump()
    // of it would throw.
    for (std::size_t at = 0; at < 9; ++at) {
      std::string text = "abcdefgh ñandú ijklmnop";
      text.insert(at * 2, 1, static_cast<char>(byte));
      std::string out = written([&](JsonTextWriter& w) { w.text(text); });
      ASSERT_EQ(out, json_text(text).dump()) << byte << " at " << at * 2;
    }
  }
  EXPECT_EQ(written([](JsonTextWriter& w) { w.optional_text(std::nullopt); }), "null");
  // The largest 64-bit value shows that the number does not pass through a double, which would
  // lose its last digits.
  EXPECT_EQ(written([](JsonTextWriter& w) { w.number(18446744073709551615ULL); }), "18446744073709551615");
}

TEST(JsonTextWriter, AMarkTakesBackWhatFollowedIt) {
  std::string out;
  JsonTextWriter writer(out);
  writer.raw("[");
  std::size_t mark = writer.mark();
  writer.text("descartado");
  // Cutting back to the mark also removes the opening quote of the text, so what remains can go on
  // as if it had not been written.
  writer.truncate(mark);
  writer.raw("]");
  EXPECT_EQ(out, "[]");
}

TEST(JsonTextWriter, PiecesGoAtMarkedPointsAndAreNotTakenBack) {
  std::vector<std::string> pieces;
  TextPieces hand_on = [&](std::string&& piece) { pieces.push_back(std::move(piece)); };
  std::string out;
  JsonTextWriter writer(out);
  writer.hand_on_to(hand_on, 8);
  writer.raw("[");
  const std::size_t start = writer.mark();
  writer.text("uno");
  // The bracket is one byte and "uno" with its quotes five.
  writer.may_hand_on();  // 6 bytes: under a piece, kept
  EXPECT_TRUE(pieces.empty());
  writer.raw(",");
  writer.text("ñandú");
  EXPECT_TRUE(pieces.empty());  // only at a marked point
  // Now 16 bytes are held: the six before, a comma, and nine for "ñandú", whose two accented
  // letters take two bytes each.
  writer.may_hand_on();
  ASSERT_EQ(pieces, std::vector<std::string>{R"(["uno","ñandú")"});
  EXPECT_TRUE(out.empty());
  // A mark counts from the start of the whole answer, handed-on bytes included, so it stays valid
  // after the buffer is emptied.
  EXPECT_EQ(writer.mark(), pieces[0].size());
  const std::size_t later = writer.mark();
  writer.raw(",1");
  // The start mark is 1, below the 16 bytes already gone. The caller must look at the result,
  // since a refused cut leaves the later text in place.
  EXPECT_FALSE(writer.truncate(start));  // handed on: stays, and nothing is cut
  EXPECT_EQ(out, ",1");
  // This mark is 16, exactly where the held text begins, so the cut is possible.
  EXPECT_TRUE(writer.truncate(later));
  EXPECT_EQ(out, "");
  writer.raw("]");
  writer.hand_on_rest();
  writer.hand_on_rest();  // nothing held: no empty piece
  EXPECT_EQ(pieces, (std::vector<std::string>{R"(["uno","ñandú")", "]"}));
}

TEST(JsonTextWriter, APieceItsReaderCopiedLendsItsRoomToTheNext) {
  // Each case: whether the reader copies the piece (its room comes back) or keeps it.
  for (const bool copies : {true, false}) {
    SCOPED_TRACE(copies ? "copies" : "keeps");
    std::vector<std::string> pieces;
    std::vector<const char*> rooms;
    TextPieces hand_on = [&](std::string&& piece) {
      // The address is taken before the move, while the piece still owns its buffer.
      rooms.push_back(piece.data());
      if (copies) pieces.push_back(piece);
      else pieces.push_back(std::move(piece));
    };
    std::string out;
    JsonTextWriter writer(out);
    writer.hand_on_to(hand_on, 64);
    // The lengths are well past what a string stores inside itself, so each text lives on the heap
    // and moving it moves the buffer. With quotes the first is 72 bytes and passes the limit of
    // 64; the second, 42, goes out only through hand_on_rest.
    const std::string first(70, 'a'), second(40, 'b'), third(60, 'c');
    writer.text(first);
    writer.may_hand_on();
    writer.text(second);
    writer.hand_on_rest();
    writer.text(third);
    writer.hand_on_rest();
    // This must hold before the addresses are compared: three pieces mean that rooms has three
    // entries.
    ASSERT_EQ(pieces, (std::vector<std::string>{'"' + first + '"', '"' + second + '"', '"' + third + '"'}));
    // The third piece is written where the first was: that room came back with the first.
    EXPECT_EQ(rooms[2] == rooms[0], copies);
    EXPECT_NE(rooms[1], rooms[0]);
  }
}

ParsedPart part(std::string name, std::string mime, std::string data, std::optional<std::string> cid) {
  ParsedPart p{std::move(name), std::move(mime), std::move(data), std::move(cid), 0};
  // The size is read from the member, because the parameter was moved from and its length can no
  // longer be relied on.
  p.size = p.data.size();
  return p;
}

// A part the parser kept as its base64 text is written as the decoded part would be.
TEST(ImportedMessage, APartKeptAsBase64IsWrittenAsTheDecodedOne) {
  ParsedMessage decoded;
  decoded.subject = "adjunto";
  // The literal is split after \x10 because a hex escape would swallow the letters "ab" too. The
  // length 5 keeps the leading NUL.
  decoded.attachments = {part("a.bin", "application/octet-stream",
                              std::string("\x00\xff\x10"
                                          "ab",
                                          5),
                              std::nullopt)};
  ParsedMessage kept = decoded;
  // Only the data changes form: the size copied from the decoded part stays 5, and the writer has
  // to report it although data is now empty.
  kept.attachments[0].base64 = base64::encode(kept.attachments[0].data);
  kept.attachments[0].data.clear();
  std::string want, got;
  JsonTextWriter want_out(want), got_out(got);
  write_imported_message(want_out, decoded);
  write_imported_message(got_out, kept);
  EXPECT_EQ(got, want);
  // Bytes 00 ff 10 encode as AP8Q and the letters "ab" as YWI=, so both forms are pinned to a
  // known text and not just to each other.
  EXPECT_NE(got.find(R"("size":5,"dataBase64":"AP8QYWI=")"), std::string::npos) << got;
}

TEST(ImportedMessage, MatchesTheTreeFormFieldByField) {
  ParsedMessage m;
  m.message_id = "<a@b>";
  m.subject = "Asunto \"con\" comillas ñ";
  m.from = {{std::string("Ana"), "ana@example.com"}};
  m.to = {{std::nullopt, "bo@example.com"}, {std::string("Cé"), "ce@example.com"}};
  m.reply_to = {{std::nullopt, "r@example.com"}};
  m.date = "2024-03-05T09:07:02+00:00";
  m.text = "línea\r\nFrom dos\n\x01 fin";
  m.preview = "línea From dos";
  // All 256 byte values, so that no byte of an attachment is treated as text on the way to base64.
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  m.attachments = {part("datos.bin", "application/octet-stream", binary, std::nullopt)};
  m.inline_parts = {part("logo.png", "image/png", "\x89PNG", std::string("logo@x"))};
  PgpStatus signature = pgp_status_new("unknown-key");
  pgp_status_set_method(signature, "inline");

  struct Case {
    const char* name;
    std::optional<std::string> folder;
    std::optional<PgpBlock> pgp;
    std::optional<PgpStatus> signature;
  };
  const Case cases[] = {
      {"bare", std::nullopt, std::nullopt, std::nullopt},
      {"pst folder", std::string("Bandeja / Clientes"), std::nullopt, std::nullopt},
      {"signed", std::nullopt, PgpBlock{"-----BEGIN PGP-----", std::string("firma")}, signature},
  };
  // One message serves all the cases. Both optional fields are assigned in each round, so a value
  // from an earlier case cannot leak into the next.
  for (const Case& c : cases) {
    m.pgp = c.pgp;
    m.signature = c.signature;
    // The keys here are present in each case: an unset html is written as null and empty lists as
    // []. Folder, pgp and signature differ, since their keys are left out when there is no value.
    Json want = {{"messageId", "<a@b>"},
                 {"subject", m.subject},
                 {"from", serialize_address_list(m.from)},
                 {"to", serialize_address_list(m.to)},
                 {"cc", Json::array()},
                 {"bcc", Json::array()},
                 {"replyTo", serialize_address_list(m.reply_to)},
                 {"date", *m.date},
                 {"text", *m.text},
                 {"html", nullptr},
                 {"preview", m.preview},
                 {"attachments", Json::array()},
                 {"inline", Json::array()}};
    // The expected attachments come from the tree serialisers, so a change to their fields shows
    // up here as a difference from the writer.
    for (const AttachmentData& a : to_import_attachments(m.attachments))
      want["attachments"].push_back(serialize_attachment_data(a));
    for (const AttachmentData& a : to_import_attachments(m.inline_parts))
      want["inline"].push_back(serialize_attachment_data(a));
    if (c.folder) want["folder"] = *c.folder;
    if (c.pgp) want["pgp"] = serialize_pgp_block(*c.pgp);
    if (c.signature) want["signature"] = serialize_signature(*c.signature);
    std::string out = written([&](JsonTextWriter& w) { write_imported_message(w, m, c.folder); });
    EXPECT_EQ(Json::parse(out), want) << c.name;
  }
}

}  // namespace
}  // namespace pelmora::mail
