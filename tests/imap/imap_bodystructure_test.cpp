/*
 * Feeds hand-written FETCH answers through the steps that let a letter be fetched without its big
 * attachments. parse_fetch_answer turns response lines into named values, and parse_bodystructure
 * turns one of those into a tree of parts. From the tree, plan_parts chooses what to leave out and
 * which sections to ask for, and rebuild_letter joins the received sections into one letter. Each
 * step gives an empty result when its input does not fit, and the tests hold that refusal as
 * firmly as the good cases. No server takes part.
 */
#include "mail/imap/imap_bodystructure.h"

#include <gtest/gtest.h>

namespace pelmora::mail {
namespace {

// A response line that ends without a literal.
ResponseLine L(std::string text) { return {std::move(text), std::nullopt, false}; }
// A line that ends in a literal: the bytes travel apart from the text, which only gets a marker
// where they belong. That way line breaks and quotes inside the bytes cannot upset the reading of
// the line.
ResponseLine Lit(std::string text, std::string bytes) {
  return {std::move(text) + "<literal>", std::move(bytes), false};
}

// Shapes as Dovecot writes them.
const char* kText = R"(("text" "plain" ("charset" "utf-8") NIL NIL "7bit" 12 1 NIL NIL NIL NIL))";
const char* kPdf40k =
    R"(("application" "pdf" ("name" "a.pdf") NIL NIL "base64" 40000 NIL ("attachment" ("filename" "a.pdf")) NIL NIL))";

// Wraps the structure in a whole FETCH answer, so both parsers run. When either fails, the test is
// marked as failed and goes on with an empty node, which keeps the callers free of checks.
BodyNode structure_of(const std::string& text) {
  auto answer = parse_fetch_answer({L("* 3 FETCH (UID 9 BODYSTRUCTURE " + text + ")")});
  EXPECT_TRUE(answer) << text;
  if (!answer || !answer->find("BODYSTRUCTURE")) return {};
  auto node = parse_bodystructure(*answer->find("BODYSTRUCTURE"));
  EXPECT_TRUE(node) << text;
  return node.value_or(BodyNode{});
}

TEST(ImapBodystructure, ReadsAFetchAnswerWithLiteralsAndBracketedNames) {
  // One answer spread over three lines, because each literal ends its line and the text goes on in
  // the next. The names hold brackets and dots and must be kept whole as keys.
  auto answer = parse_fetch_answer({Lit("* 4 FETCH (UID 17 FLAGS (\\Seen $Forwarded) BODY[HEADER] {9}", "Subj: a\r\n"),
                                    Lit(" BODY[1.MIME] {4}", "\r\n\r\n"),
                                    L(" BINARY.SIZE[2] 30000 BODY[3] \"q\\\"x\" BODY[4] NIL)")});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->uid, 17u);
  ASSERT_TRUE(answer->find("FLAGS"));
  ASSERT_EQ(answer->find("FLAGS")->items.size(), 2u);
  EXPECT_EQ(answer->find("FLAGS")->items[1].text, "$Forwarded");
  EXPECT_EQ(answer->find("BODY[HEADER]")->text, "Subj: a\r\n");
  EXPECT_EQ(answer->find("BODY[1.MIME]")->text, "\r\n\r\n");
  EXPECT_EQ(answer->find("BINARY.SIZE[2]")->text, "30000");
  // The backslash before the inner quote is an escape and is dropped from the value.
  EXPECT_EQ(answer->find("BODY[3]")->text, "q\"x");
  // NIL is kept as a value of its own kind, so it can be told from a section that the server did
  // not mention.
  EXPECT_EQ(answer->find("BODY[4]")->kind, ImapValue::Kind::Nil);
}

TEST(ImapBodystructure, RefusesWhatIsNoFetchAnswer) {
  // In order: another kind of response, a list never closed, a bracket never closed, a quote never
  // closed, and a line that reads well but has its last field set to true.
  for (auto lines : std::vector<std::vector<ResponseLine>>{{L("* 3 EXISTS")},
                                                           {L("* 4 FETCH (UID 17 FLAGS (\\Seen)")},
                                                           {L("* 4 FETCH (UID 17 BODY[1 NIL)")},
                                                           {L("* 4 FETCH (UID \"unterminated)")},
                                                           {ResponseLine{"* 4 FETCH (UID 1)", std::nullopt, true}}})
    EXPECT_FALSE(parse_fetch_answer(lines)) << lines.front().text;
}

TEST(ImapBodystructure, ReadsLeavesAndMultiparts) {
  BodyNode leaf = structure_of(kText);
  EXPECT_EQ(leaf.type, "text");
  EXPECT_EQ(leaf.subtype, "plain");
  EXPECT_EQ(leaf.encoding, "7bit");
  EXPECT_EQ(leaf.size, 12u);
  // Parameters come as a flat list of names and values and are looked up by name.
  EXPECT_EQ(leaf.params.at("charset"), "utf-8");

  BodyNode mixed = structure_of(
      R"((()" + std::string(kText) +
      R"(("text" "html" ("charset" "utf-8") NIL NIL "quoted-printable" 40 2 NIL NIL NIL NIL) "ALTERNATIVE" ("boundary" "alt") NIL NIL NIL))" +
      kPdf40k + R"( "mixed" ("BOUNDARY" "=_b1") NIL NIL NIL))");
  // An alternative of two texts and a PDF inside a mixed part. Types and parameter names come out
  // in lower case ("ALTERNATIVE", "BOUNDARY"), but the boundary's value keeps its exact form,
  // since it has to match the letter byte for byte.
  EXPECT_TRUE(mixed.multipart());
  EXPECT_EQ(mixed.subtype, "mixed");
  EXPECT_EQ(mixed.params.at("boundary"), "=_b1");
  ASSERT_EQ(mixed.children.size(), 2u);
  EXPECT_EQ(mixed.children[0].subtype, "alternative");
  EXPECT_EQ(mixed.children[0].children[1].encoding, "quoted-printable");
  EXPECT_EQ(mixed.children[1].size, 40000u);

  // A forwarded letter carries envelope, body and lines; its own structure is not walked.
  BodyNode forwarded = structure_of(
      R"(("message" "rfc822" NIL NIL NIL "7bit" 900 ("Mon, 1 Dec 2025 10:00:00 +0000" "x" NIL NIL NIL NIL NIL NIL NIL NIL) )" +
      std::string(kText) + " 20 NIL NIL NIL NIL)");
  EXPECT_EQ(forwarded.type, "message");
  // The size is that of the whole forwarded letter, 900, and not the 12 of the text inside it.
  EXPECT_EQ(forwarded.size, 900u);
  EXPECT_TRUE(forwarded.children.empty());
}

TEST(ImapBodystructure, ReadsAFileNameSentAsALiteral) {
  auto answer = parse_fetch_answer(
      {Lit(R"(* 1 FETCH (UID 2 BODYSTRUCTURE (("text" "plain" NIL NIL NIL "7bit" 1 1 NIL NIL NIL NIL)("application" "octet-stream" ("name" {9})",
           "año.bin"),
       L(R"() NIL NIL "base64" 30000 NIL NIL NIL NIL) "mixed" ("boundary" "b") NIL NIL NIL)))")});
  ASSERT_TRUE(answer);
  auto root = parse_bodystructure(*answer->find("BODYSTRUCTURE"));
  ASSERT_TRUE(root);
  // The literal stands deep inside nested lists, and reading goes on behind it: the size that
  // follows is still found.
  EXPECT_EQ(root->children[1].params.at("name"), "año.bin");
  EXPECT_EQ(root->children[1].size, 30000u);
}

// "whole" stands for no plan, meaning that the letter is to be fetched in one piece. It cannot be
// mixed up with a part number, nor with a plan that leaves nothing out, which would give an empty
// list.
std::vector<std::string> left_out_of(const std::string& structure) {
  auto plan = plan_parts(structure_of(structure));
  return plan ? plan->left_out : std::vector<std::string>{"whole"};
}

TEST(ImapBodystructure, LeavesOutOnlyBigPlainAttachments) {
  // A text leaf has a line count after its size and other types do not; without it the later
  // fields of a text would shift by one.
  auto leaf = [](const char* type, const char* subtype, const char* encoding, int size) {
    return std::string("(\"") + type + "\" \"" + subtype + "\" NIL NIL NIL \"" + encoding + "\" " +
           std::to_string(size) + (std::string(type) == "text" ? " 10" : "") + " NIL NIL NIL NIL)";
  };
  auto multipart = [](const std::string& children, const char* subtype) {
    return "(" + children + " \"" + subtype + "\" (\"boundary\" \"b-" + subtype + "\") NIL NIL NIL)";
  };
  const std::string text = leaf("text", "plain", "7bit", 100);
  const std::string pdf = leaf("application", "pdf", "base64", 40000);
  // Results are part numbers: "1.2" is the second child of the first child. The size limit shows
  // between two cases: 16384 encoded bytes are kept, 20000 are left out. Base64, 7bit and binary
  // qualify in upper or lower case, quoted-printable does not. Texts, calendars, keys, signatures
  // and whatever lies inside a signed or encrypted part are kept whatever their size.
  struct Case {
    std::string structure;
    std::vector<std::string> left_out;
  } cases[] = {
      {text, {"whole"}},
      {pdf, {"whole"}},  // a letter that is one leaf
      {multipart(text + pdf, "mixed"), {"2"}},
      {multipart(text + leaf("application", "pdf", "base64", 16 * 1024), "mixed"), {"whole"}},
      {multipart(text + leaf("image", "png", "BASE64", 20000) + pdf, "related"), {"2", "3"}},
      {multipart(multipart(text + leaf("text", "html", "7bit", 90000), "alternative") + pdf, "mixed"), {"2"}},
      {multipart(multipart(text + pdf, "mixed") + text, "mixed"), {"1.2"}},
      {multipart(text + leaf("application", "zip", "7bit", 40000) + leaf("audio", "x", "binary", 40000), "mixed"),
       {"2", "3"}},
      {multipart(text + leaf("application", "pdf", "quoted-printable", 40000), "mixed"), {"whole"}},
      {multipart(text + leaf("text", "plain", "base64", 90000), "mixed"), {"whole"}},
      {multipart(text + leaf("text", "calendar", "base64", 90000), "mixed"), {"whole"}},
      {multipart(text + leaf("application", "ics", "base64", 90000), "mixed"), {"whole"}},
      {multipart(text + leaf("application", "pgp-keys", "7bit", 90000), "mixed"), {"whole"}},
      {multipart(text + leaf("application", "pkcs7-mime", "base64", 90000), "mixed"), {"whole"}},
      {multipart(text + leaf("application", "x-pkcs7-signature", "base64", 90000), "mixed"), {"whole"}},
      {multipart(multipart(text + pdf, "mixed") + leaf("application", "pgp-signature", "7bit", 500), "signed"),
       {"whole"}},
      {multipart(leaf("application", "pgp-encrypted", "7bit", 12) + leaf("application", "octet-stream", "7bit", 90000),
                 "encrypted"),
       {"whole"}},
      // A signed part inside a mixed one stays whole while the attachment beside it is left out.
      {multipart(multipart(text + pdf, "signed") + pdf, "mixed"), {"2"}},
  };
  // The structure is printed on failure because the cases carry no names.
  for (const auto& c : cases) EXPECT_EQ(left_out_of(c.structure), c.left_out) << c.structure;

  // A multipart without a boundary cannot be rebuilt.
  EXPECT_EQ(left_out_of("(" + text + pdf + " \"mixed\" NIL NIL NIL NIL)"), std::vector<std::string>{"whole"});
}

TEST(ImapBodystructure, AsksForEveryPartAndRebuildsTheLetter) {
  const std::string structure =
      R"(((("text" "plain" NIL NIL NIL "7bit" 3 1 NIL NIL NIL NIL)("application" "pdf" NIL NIL NIL "base64" 40000 NIL NIL NIL NIL) "mixed" ("boundary" "in") NIL NIL NIL)("image" "png" NIL NIL NIL "base64" 500 NIL NIL NIL NIL) "mixed" ("boundary" "out") NIL NIL NIL))";
  auto plan = plan_parts(structure_of(structure));
  ASSERT_TRUE(plan);
  // A multipart is asked only for its MIME header, a kept leaf for header and content. Part 1.2,
  // at 40000 bytes, is asked for its header and its decoded size instead of its content, while
  // part 2 has only 500 bytes and is fetched. PEEK keeps the server from marking the letter as
  // read.
  EXPECT_EQ(plan->fetch_items(),
            "(UID BODY.PEEK[HEADER] BODY.PEEK[1.MIME] BODY.PEEK[1.1.MIME] BODY.PEEK[1.1] BODY.PEEK[1.2.MIME] "
            "BINARY.SIZE[1.2] BODY.PEEK[2.MIME] BODY.PEEK[2])");
  FetchAnswer answer;
  // Fills the answer as if it had been parsed. The names lack the PEEK of the request, because
  // servers answer with plain BODY[...].
  auto put = [&](const std::string& name, const std::string& text, ImapValue::Kind kind = ImapValue::Kind::String) {
    answer.attributes[name] = ImapValue{kind, text, {}};
  };
  put("BODY[HEADER]", "Subject: x\r\nContent-Type: multipart/mixed; boundary=out\r\n\r\n");
  put("BODY[1.MIME]", "Content-Type: multipart/mixed; boundary=in\r\n\r\n");
  put("BODY[1.1.MIME]", "Content-Type: text/plain\r\n\r\n");
  put("BODY[1.1]", "hey");
  put("BODY[1.2.MIME]", "Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n");
  // An unquoted number arrives as an atom, unlike the sections, which are strings.
  put("BINARY.SIZE[1.2]", "29000", ImapValue::Kind::Atom);
  put("BODY[2.MIME]", "Content-Type: image/png\r\n\r\n");
  put("BODY[2]", "iVBO");
  auto letter = rebuild_letter(*plan, answer);
  ASSERT_TRUE(letter);
  // The left-out part keeps its headers and gets an empty body, so the tree and its part numbers
  // stay as they were. The inner multipart is closed with "--in--" before the next outer boundary.
  EXPECT_EQ(letter->bytes,
            "Subject: x\r\nContent-Type: multipart/mixed; boundary=out\r\n\r\n"
            "--out\r\nContent-Type: multipart/mixed; boundary=in\r\n\r\n"
            "--in\r\nContent-Type: text/plain\r\n\r\nhey\r\n"
            "--in\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n\r\n"
            "--in--\r\n"
            "--out\r\nContent-Type: image/png\r\n\r\niVBO\r\n"
            "--out--\r\n");
  // Holds the decoded size the server gave, 29000, and not the 40000 encoded bytes of the
  // structure.
  EXPECT_EQ(letter->left_out_sizes, (std::map<std::string, uint64_t>{{"1.2", 29000}}));

  // A section the server gave as NIL, or did not give, or a size that is no number: no letter.
  for (const char* name : {"BODY[1.1]", "BODY[2.MIME]", "BINARY.SIZE[1.2]"}) {
    // A fresh copy for each name, so exactly one section is bad at a time: first present but NIL,
    // then gone.
    FetchAnswer broken = answer;
    broken.attributes[name] = ImapValue{};
    EXPECT_FALSE(rebuild_letter(*plan, broken)) << name;
    broken.attributes.erase(name);
    EXPECT_FALSE(rebuild_letter(*plan, broken)) << name;
  }
  FetchAnswer headless = answer;
  // The header lacks its closing blank line. Joined as it is, the first boundary would run on from
  // the subject, so the rebuild has to refuse it.
  headless.attributes["BODY[HEADER]"].text = "Subject: cut";
  EXPECT_FALSE(rebuild_letter(*plan, headless));
}

}  // namespace
}  // namespace pelmora::mail
