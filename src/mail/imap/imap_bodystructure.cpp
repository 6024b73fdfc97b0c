/*
 * Turns FETCH response lines into nested values, and one of those values, the BODYSTRUCTURE, into
 * a tree of parts. From that tree it decides which leaves to ask for by size alone, and later
 * joins the fetched sections into one letter. A first answer goes through parse_fetch_answer,
 * parse_bodystructure and plan_parts; the plan's fetch_items() words the second command, and
 * rebuild_letter needs that same plan to find the sections by path. Input that does not fit gives
 * nothing instead of a partial result.
 */
#include "mail/imap/imap_bodystructure.h"

#include <functional>

#include "mail/imap/imap_syntax.h"
#include "support/text.h"

namespace pelmora::mail {

namespace {

// Walks the lines of one response as one text, each literal standing where it was announced.
class ValueReader {
 public:
  // Keeps a reference to the lines, and segment_ is a view into their text, so the lines must
  // outlive the reader.
  explicit ValueReader(const std::vector<ResponseLine>& lines) : lines_(lines) {
    if (!lines_.empty()) segment_ = segment(0);
  }

  std::optional<std::vector<ImapValue>> all() {
    std::vector<ImapValue> values;
    for (;;) {
      skip_spaces();
      if (at_end()) return values;
      auto value = next(0);
      if (!value) return std::nullopt;
      values.push_back(std::move(*value));
    }
  }

 private:
  static constexpr int kMaxNesting = 64;

  std::string_view segment(std::size_t index) const {
    std::string_view text = lines_[index].text;
    if (lines_[index].literal && text.ends_with(kLiteralMarker)) text.remove_suffix(kLiteralMarker.size());
    return text;
  }
  // Text used up on a line that is not the last is no end: next() then answers nothing and the
  // whole response fails.
  bool at_end() const { return pos_ >= segment_.size() && line_ + 1 >= lines_.size() && !literal_here(); }
  bool literal_here() const {
    return line_ < lines_.size() && lines_[line_].literal && pos_ < segment_.size() && segment_[pos_] == '{';
  }
  void skip_spaces() {
    while (pos_ < segment_.size() && segment_[pos_] == ' ') ++pos_;
  }

  // Reads one value, calling itself for list items. The outermost list has depth 0, so 64 nested
  // lists are read and a 65th fails, which bounds the recursion.
  std::optional<ImapValue> next(int depth) {
    skip_spaces();
    if (pos_ >= segment_.size()) return std::nullopt;
    char c = segment_[pos_];
    if (c == '(') {
      if (depth >= kMaxNesting) return std::nullopt;
      ++pos_;
      ImapValue list;
      list.kind = ImapValue::Kind::List;
      for (;;) {
        skip_spaces();
        if (pos_ >= segment_.size()) return std::nullopt;
        if (segment_[pos_] == ')') {
          ++pos_;
          return list;
        }
        // An item that is a literal moves segment_ and pos_ to the next line, so one list can run
        // over several lines.
        auto item = next(depth + 1);
        if (!item) return std::nullopt;
        list.items.push_back(std::move(*item));
      }
    }
    if (c == '"') return quoted();
    if (c == '{') return literal();
    return atom();
  }

  std::optional<ImapValue> quoted() {
    ImapValue value;
    value.kind = ImapValue::Kind::String;
    // Starts past the opening quote. A backslash yields the character after it: "a\"b" reads as
    // a"b. A string still open where the line's text ends fails.
    for (++pos_; pos_ < segment_.size(); ++pos_) {
      char c = segment_[pos_];
      if (c == '"') {
        ++pos_;
        return value;
      }
      if (c == '\\' && pos_ + 1 < segment_.size()) c = segment_[++pos_];
      value.text.push_back(c);
    }
    return std::nullopt;
  }

  // "{n}" that ends the line, its bytes the line's literal; reading goes on in the next line.
  std::optional<ImapValue> literal() {
    const ResponseLine& line = lines_[line_];
    std::string_view rest = segment_.substr(pos_);
    // The number in braces is not read here; the bytes are those already held by the line. The
    // last line cannot announce a literal, because reading must go on after it.
    if (!line.literal || !rest.ends_with("}") || line_ + 1 >= lines_.size()) return std::nullopt;
    ImapValue value;
    value.kind = ImapValue::Kind::String;
    value.text = *line.literal;
    ++line_;
    segment_ = segment(line_);
    pos_ = 0;
    return value;
  }

  std::optional<ImapValue> atom() {
    std::size_t start = pos_;
    while (pos_ < segment_.size()) {
      char c = segment_[pos_];
      if (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{') break;
      // Jumps to the closing bracket, so spaces and parentheses inside stay in the atom:
      // BODY[HEADER.FIELDS (FROM)] is one name.
      if (c == '[') {
        std::size_t close = segment_.find(']', pos_);
        if (close == std::string_view::npos) return std::nullopt;
        pos_ = close + 1;
        continue;
      }
      ++pos_;
    }
    // A stray ")" outside a list lands here. Answering an empty atom instead would leave pos_
    // unmoved and all() looping forever.
    if (pos_ == start) return std::nullopt;
    ImapValue value;
    value.text = std::string(segment_.substr(start, pos_ - start));
    // Only a bare NIL becomes Nil; a quoted "NIL" is read by quoted() and stays a string.
    value.kind = iequals_ascii(value.text, "NIL") ? ImapValue::Kind::Nil : ImapValue::Kind::Atom;
    if (value.kind == ImapValue::Kind::Nil) value.text.clear();
    return value;
  }

  const std::vector<ResponseLine>& lines_;
  std::size_t line_ = 0, pos_ = 0;
  std::string_view segment_;
};

std::string lower(std::string_view text) { return ascii_lower(text); }

// Takes name and value in pairs. NIL gives no parameters, a name without a value at the end is
// dropped, and the first of two equal names wins.
std::map<std::string, std::string> params_of(const ImapValue& value) {
  std::map<std::string, std::string> params;
  if (!value.is_list()) return params;
  for (std::size_t i = 0; i + 1 < value.items.size(); i += 2)
    params.emplace(lower(value.items[i].text), value.items[i + 1].text);
  return params;
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> heads) {
  for (std::string_view head : heads)
    if (text.starts_with(head)) return true;
  return false;
}

// The comparison is strict and on encoded octets: with a threshold of 16384, a leaf of 16384 is
// kept and one of 16385 may be left out.
bool worth_leaving_out(const BodyNode& node, uint64_t threshold) {
  if (node.multipart() || node.size <= threshold) return false;
  if (node.type == "text" || node.type == "message") return false;
  if (node.type == "application" &&
      (node.subtype == "ics" || starts_with_any(node.subtype, {"pgp", "pkcs7", "x-pkcs7"})))
    return false;
  // Encodings whose decoded size the parser counts the same way the server does.
  return node.encoding == "base64" || node.encoding == "7bit" || node.encoding == "8bit" || node.encoding == "binary";
}

// Signed and encrypted multiparts stay whole because a signature covers their exact bytes. The
// boundary is required since rebuild_letter writes the delimiters from it.
bool expandable(const BodyNode& node) {
  if (!node.multipart() || node.children.empty()) return false;
  if (node.subtype == "signed" || node.subtype == "encrypted") return false;
  auto boundary = node.params.find("boundary");
  return boundary != node.params.end() && !boundary->second.empty();
}

bool holds_left_out(const BodyNode& node, uint64_t threshold) {
  if (!node.multipart()) return worth_leaving_out(node, threshold);
  if (!expandable(node)) return false;
  for (const auto& child : node.children)
    if (holds_left_out(child, threshold)) return true;
  return false;
}

// Appends the node and, below a multipart that holds a left-out leaf, its children: the root is
// "", its second child "2", that one's first child "2.1". A multipart without such a leaf is not
// opened and is fetched like a kept leaf. Nodes are reached by index because the recursion can
// reallocate the vector.
std::size_t add_node(PartPlan& plan, const BodyNode& node, const std::string& path, uint64_t threshold) {
  const std::size_t index = plan.nodes.size();
  plan.nodes.push_back({path, false, "", false, {}});
  if (node.multipart() && holds_left_out(node, threshold)) {
    plan.nodes[index].multipart = true;
    plan.nodes[index].boundary = node.params.at("boundary");
    for (std::size_t k = 0; k < node.children.size(); ++k) {
      std::string child = (path.empty() ? "" : path + ".") + std::to_string(k + 1);
      std::size_t at = add_node(plan, node.children[k], child, threshold);
      plan.nodes[index].children.push_back(at);
    }
  } else if (worth_leaving_out(node, threshold)) {
    plan.nodes[index].left_out = true;
    plan.left_out.push_back(path);
  }
  return index;
}

// A lone line end is an empty header. Without the closing blank line, the body appended next would
// be read as header.
bool ends_header(std::string_view text) {
  return text == "\r\n" || text.ends_with("\r\n\r\n") || text.ends_with("\n\n");
}

}  // namespace

std::optional<std::vector<ImapValue>> parse_response_values(const std::vector<ResponseLine>& lines) {
  if (lines.empty()) return std::nullopt;
  for (const auto& line : lines)
    if (line.repaired) return std::nullopt;
  return ValueReader(lines).all();
}

const ImapValue* FetchAnswer::find(std::string_view name) const {
  auto it = attributes.find(std::string(name));
  return it == attributes.end() ? nullptr : &it->second;
}

std::optional<FetchAnswer> parse_fetch_answer(const std::vector<ResponseLine>& lines) {
  // A cheap look at the first 64 characters spares other responses the full parse.
  if (lines.empty() || ascii_upper(lines.front().text.substr(0, 64)).find("FETCH (") == std::string::npos)
    return std::nullopt;
  auto values = parse_response_values(lines);
  // "* 12 FETCH (UID 7)" reads as four values: "*", "12", "FETCH" and the list.
  if (!values || values->size() != 4 || (*values)[0].text != "*" || !iequals_ascii((*values)[2].text, "FETCH") ||
      !(*values)[3].is_list())
    return std::nullopt;
  FetchAnswer answer;
  auto& items = (*values)[3].items;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    if (items[i].kind != ImapValue::Kind::Atom) return std::nullopt;
    answer.attributes.insert_or_assign(ascii_upper(items[i].text), std::move(items[i + 1]));
  }
  // A missing or unreadable UID leaves 0, and the answer is still given.
  if (const ImapValue* uid = answer.find("UID")) answer.uid = parse_u32(uid->text).value_or(0);
  return answer;
}

std::optional<BodyNode> parse_bodystructure(const ImapValue& value) {
  std::function<std::optional<BodyNode>(const ImapValue&, int)> read = [&](const ImapValue& v,
                                                                           int depth) -> std::optional<BodyNode> {
    if (!v.is_list() || v.items.empty() || depth > 64) return std::nullopt;
    BodyNode node;
    // A multipart opens with its children's lists, then its subtype and parameters; a leaf opens
    // with its type as a string.
    if (v.items[0].is_list()) {
      std::size_t i = 0;
      for (; i < v.items.size() && v.items[i].is_list(); ++i) {
        auto child = read(v.items[i], depth + 1);
        if (!child) return std::nullopt;
        node.children.push_back(std::move(*child));
      }
      if (i >= v.items.size() || !v.items[i].is_string()) return std::nullopt;
      node.type = "multipart";
      node.subtype = lower(v.items[i].text);
      if (i + 1 < v.items.size()) node.params = params_of(v.items[i + 1]);
      return node;
    }
    // type, subtype, params, id, description, encoding, size, ...
    if (v.items.size() < 7 || !v.items[0].is_string() || !v.items[1].is_string()) return std::nullopt;
    node.type = lower(v.items[0].text);
    node.subtype = lower(v.items[1].text);
    // A leaf calling itself multipart would pass for a multipart without children, so it is
    // refused.
    if (node.type == "multipart") return std::nullopt;
    node.params = params_of(v.items[2]);
    node.encoding = lower(v.items[5].text);
    auto size = parse_u64(v.items[6].text);
    if (!size || v.items[6].kind != ImapValue::Kind::Atom) return std::nullopt;
    node.size = *size;
    return node;
  };
  return read(value, 0);
}

// For a text part and a big attachment: "(UID BODY.PEEK[HEADER] BODY.PEEK[1.MIME] BODY.PEEK[1]
// BODY.PEEK[2.MIME] BINARY.SIZE[2])". Node 0 is skipped because the letter's header stands for it;
// an opened multipart asks only for its MIME header, its children being nodes of their own.
std::string PartPlan::fetch_items() const {
  std::string items = "(UID BODY.PEEK[HEADER]";
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    items += " BODY.PEEK[" + node.path + ".MIME]";
    if (node.multipart) continue;
    items += node.left_out ? " BINARY.SIZE[" + node.path + "]" : " BODY.PEEK[" + node.path + "]";
  }
  items += ")";
  return items;
}

std::optional<PartPlan> plan_parts(const BodyNode& root, uint64_t threshold) {
  // A letter that is one big leaf gets no plan. Passing this check also means add_node opens node
  // 0, which rebuild_letter requires.
  if (!holds_left_out(root, threshold) || !root.multipart()) return std::nullopt;
  PartPlan plan;
  add_node(plan, root, "", threshold);
  return plan;
}

std::optional<RebuiltLetter> rebuild_letter(const PartPlan& plan, const FetchAnswer& answer) {
  if (plan.nodes.empty() || !plan.nodes[0].multipart) return std::nullopt;
  // NIL and an absent section both give null, while an empty string counts as present.
  auto text_of = [&](const std::string& name) -> const std::string* {
    const ImapValue* value = answer.find(name);
    return value && value->is_string() ? &value->text : nullptr;
  };
  const std::string* header = text_of("BODY[HEADER]");
  if (!header || !ends_header(*header)) return std::nullopt;
  RebuiltLetter letter;
  letter.bytes = *header;
  // The delimiter's leading line end belongs to the delimiter, not to the part before it.
  std::function<bool(const PartPlan::Node&)> body = [&](const PartPlan::Node& node) {
    for (std::size_t index : node.children) {
      const PartPlan::Node& child = plan.nodes[index];
      const std::string* mime = text_of("BODY[" + child.path + ".MIME]");
      if (!mime || !ends_header(*mime)) return false;
      letter.bytes += "--" + node.boundary + "\r\n";
      letter.bytes += *mime;
      if (child.multipart) {
        if (!body(child)) return false;
      } else if (child.left_out) {
        const ImapValue* size = answer.find("BINARY.SIZE[" + child.path + "]");
        // The size must be a bare number; anything else abandons the rebuilt letter, since the
        // leaf's bytes are not there to measure.
        auto decoded = size && size->kind == ImapValue::Kind::Atom ? parse_u64(size->text) : std::nullopt;
        if (!decoded) return false;
        letter.left_out_sizes.emplace(child.path, *decoded);
      } else {
        const std::string* bytes = text_of("BODY[" + child.path + "]");
        if (!bytes) return false;
        letter.bytes += *bytes;
      }
      letter.bytes += "\r\n";
    }
    // No line end follows here: a nested multipart gets it from its parent's loop, the top one
    // after body() returns.
    letter.bytes += "--" + node.boundary + "--";
    return true;
  };
  if (!body(plan.nodes[0])) return std::nullopt;
  letter.bytes += "\r\n";
  return letter;
}

}  // namespace pelmora::mail
