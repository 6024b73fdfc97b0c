#pragma once
// FETCH answers read as IMAP values (lists, strings, literals, NIL), BODYSTRUCTURE as a
// tree, and the letters that can be fetched without the bytes of their big attachments:
// which parts to ask for, and the letter rebuilt from those parts.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/imap/imap_response.h"

namespace pelmora::mail {

// One value of an IMAP answer.
struct ImapValue {
  enum class Kind { Atom, String, Nil, List };
  Kind kind = Kind::Nil;
  std::string text;  // an atom's or a string's bytes
  std::vector<ImapValue> items;
  bool is_string() const { return kind == Kind::String; }
  bool is_list() const { return kind == Kind::List; }
};

// The lines of one untagged response: every one but the last ends with a literal.
// Answers the values of the line ("*", the number, "FETCH", its list...); nothing for
// a line that does not parse. Bracketed atoms such as BODY[1.MIME] are one atom.
std::optional<std::vector<ImapValue>> parse_response_values(const std::vector<ResponseLine>& lines);

// One message of a FETCH answer: its attributes by upper-cased name ("UID", "FLAGS",
// "BODY[1.MIME]", "BINARY.SIZE[2]"...).
struct FetchAnswer {
  uint32_t uid = 0;
  std::map<std::string, ImapValue> attributes;
  const ImapValue* find(std::string_view name) const;
};
// A "* n FETCH (...)" response; nothing for other responses and unreadable ones.
std::optional<FetchAnswer> parse_fetch_answer(const std::vector<ResponseLine>& lines);

// One node of a BODYSTRUCTURE, its type and subtype lower-cased.
struct BodyNode {
  std::string type, subtype;
  std::map<std::string, std::string> params;  // names lower-cased
  std::string encoding;                       // lower-cased; leaves only
  uint64_t size = 0;                          // encoded octets; leaves only
  std::vector<BodyNode> children;             // multiparts only
  bool multipart() const { return type == "multipart"; }
};
std::optional<BodyNode> parse_bodystructure(const ImapValue& value);

// Leaves bigger than this are left out when nothing else forbids it.
inline constexpr uint64_t kLeftOutPartBytes = 16 * 1024;

// A letter asked for by its parts: the section of every multipart and leaf (paths as IMAP
// numbers them), and which leaves come only as their decoded size.
struct PartPlan {
  struct Node {
    std::string path;  // "" for the letter itself
    bool multipart = false;
    std::string boundary;  // multiparts
    bool left_out = false;
    std::vector<std::size_t> children;  // indexes into nodes
  };
  std::vector<Node> nodes;            // nodes[0] is the top-level multipart
  std::vector<std::string> left_out;  // paths
  // "(UID BODY.PEEK[HEADER] BODY.PEEK[1.MIME] ...)"
  std::string fetch_items() const;
};

// The plan for a letter whose top level is a plain multipart holding at least one leaf worth
// leaving out: not text, message, calendar or signature/encryption data, transfer-encoded so
// that its decoded size is exact, above kLeftOutPartBytes, reached only through multiparts
// other than signed and encrypted. Nothing when the letter is better fetched whole.
std::optional<PartPlan> plan_parts(const BodyNode& root, uint64_t threshold = kLeftOutPartBytes);

// The letter's bytes from its header, each part's MIME header and the kept leaves' bodies,
// the left-out leaves empty; and the decoded size of each left-out leaf by path. Nothing
// when the answer lacks a section or gives NIL for one.
struct RebuiltLetter {
  std::string bytes;
  std::map<std::string, uint64_t> left_out_sizes;
};
std::optional<RebuiltLetter> rebuild_letter(const PartPlan& plan, const FetchAnswer& answer);

}  // namespace pelmora::mail
