/*
 * Turns the response lines of an IMAP session into values: status checks, folders, UID lists,
 * fetched items and the UIDs told by append and copy codes. Small text helpers cut views out of a
 * line, and the parsers build their results from those. FetchItemReader alone keeps state between
 * calls, the text and literal of the item still open, so its lines must be fed in the order they
 * arrived. A folder line that cannot be read is skipped, while an unreadable UID in a search or an
 * oversized item throws a protocol error.
 */
#include "mail/imap/imap_response.h"

#include <algorithm>
#include <cctype>

#include "mail/imap/imap_syntax.h"
#include "net/mail_error.h"
#include "support/text.h"
#include "support/utf8.h"

namespace pelmora::mail {

namespace {

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view trim_start(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view trim(std::string_view s) { return trim_start(trim_end(s)); }

// Strips every quote at either end, not just one pair, so a quoted empty string comes out empty.
std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

// The words are views into `s`, so they last only as long as the text they were cut from.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_ascii_space(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !is_ascii_space(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Looks at the first occurrence of `key` only, in the case given. An absent key and a key with no
// digit right after it both give an empty view.
std::string_view digits_after(std::string_view text, std::string_view key) {
  std::size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + key.size());
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  return rest.substr(0, n);
}

// The text after `key` found in the upper-cased line, or nothing.
std::optional<std::string_view> after_upper_key(std::string_view text, std::string_view key) {
  // The offset is found in the upper-cased copy and applied to the original, which works because
  // ASCII upper-casing keeps every byte in place. `key` must itself be in upper case.
  std::size_t at = ascii_upper(text).find(key);
  if (at == std::string::npos) return std::nullopt;
  return text.substr(at + key.size());
}

}  // namespace

// Reads the byte count announced at the end of a line. For "a {12}" the brace is at 2 and the size
// is 6, so the inner text is 6 - 2 - 2 = 2 characters, "12". The form "{12+}" gives 12 as well.
std::optional<uint64_t> literal_size(std::string_view text) {
  text = trim_end(text);
  if (text.empty() || text.back() != '}') return std::nullopt;
  std::size_t open = text.rfind('{');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view inner = text.substr(open + 1, text.size() - open - 2);
  while (!inner.empty() && inner.back() == '+') inner.remove_suffix(1);
  return parse_u64(inner);
}

// The space after the tag is required, so that tag "A1" does not match a line that starts with
// "A12".
bool is_tagged(std::string_view text, std::string_view tag) {
  return text.size() > tag.size() && text.substr(0, tag.size()) == tag && text[tag.size()] == ' ';
}

bool is_tagged_ok(std::string_view text, std::string_view tag) {
  return ascii_upper(text).starts_with(ascii_upper(tag) + " OK");
}

// `word` must be in upper case, since it is searched for in the upper-cased line.
bool has_capability(const std::vector<ResponseLine>& lines, std::string_view word) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const ResponseLine& l) { return ascii_upper(l.text).find(word) != std::string::npos; });
}

std::optional<uint32_t> number_after(std::string_view text, std::string_view key) {
  std::string_view digits = digits_after(text, key);
  if (digits.empty()) return std::nullopt;
  return parse_u32(digits);
}

std::optional<uint64_t> number64_after(std::string_view text, std::string_view key) {
  std::string_view digits = digits_after(text, key);
  if (digits.empty()) return std::nullopt;
  return parse_u64(digits);
}

// Reads a parenthesised list whose opening parenthesis is the end of `key`. With key "FLAGS (",
// the text `FLAGS (\Seen "a b")` gives `\Seen` and `a b`. Spaces and parentheses inside quotes
// belong to the item, and a quoted empty string is kept as an empty item.
std::vector<std::string> list_after(std::string_view text, std::string_view key) {
  std::vector<std::string> items;
  std::size_t at = text.find(key);
  if (at == std::string_view::npos) return items;
  std::string current;
  bool in_item = false;
  bool quoted = false;
  for (std::size_t i = at + key.size(); i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes a backslash is dropped and the character after it taken as it is. Outside
      // quotes it is kept, so a flag such as \Seen holds on to its backslash.
      if (c == '\\' && i + 1 < text.size()) {
        current.push_back(text[++i]);
      } else if (c == '"') {
        quoted = false;
        items.push_back(std::move(current));
        // A moved-from string has no guaranteed content, so it is cleared before the next item is
        // gathered.
        current.clear();
        in_item = false;
      } else {
        current.push_back(c);
      }
    } else if (c == ')') {
      if (in_item) items.push_back(std::move(current));
      return items;
    } else if (is_ascii_space(c)) {
      if (in_item) items.push_back(std::move(current));
      current.clear();
      in_item = false;
    } else if (c == '"') {
      if (in_item) items.push_back(std::move(current));
      current.clear();
      quoted = true;
      in_item = true;
    } else {
      current.push_back(c);
      in_item = true;
    }
  }
  return items;  // cut before ")": the unfinished item is dropped
}

// "* 12 EXISTS" and "* 12 EXPUNGE" tell a change, while "* 12 FETCH" does not. The keyword must
// end at a space or at the end of the line, so a longer word that begins the same way is not taken
// for it.
bool tells_folder_change(std::string_view text) {
  if (!text.starts_with("* ")) return false;
  std::string_view rest = text.substr(2);
  auto word_is = [](std::string_view at, std::string_view word) {
    if (at.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(at[i])) != word[i]) return false;
    return at.size() == word.size() || at[word.size()] == ' ';
  };
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits > 0) {
    if (digits >= rest.size() || rest[digits] != ' ') return false;
    std::string_view word = rest.substr(digits + 1);
    return word_is(word, "EXISTS") || word_is(word, "EXPUNGE");
  }
  if (word_is(rest, "VANISHED")) return true;
  // "* OK [UIDVALIDITY n]" and the like: only a response code at the line's head counts.
  std::size_t open = rest.find('[');
  // In "OK [UIDVALIDITY 7]" the bracket is at offset 3. One found past offset 8 is taken as part
  // of the free text.
  if (open == std::string_view::npos || open > 8) return false;
  return word_is(rest.substr(open + 1), "UIDVALIDITY");
}

// The last readable value wins when several lines carry one, and 0 means that none did.
uint32_t select_uid_validity(const std::vector<ResponseLine>& lines) {
  static constexpr std::string_view kKey = "UIDVALIDITY ";
  uint32_t value = 0;
  for (const auto& line : lines) {
    std::string upper = ascii_upper(line.text);
    std::size_t at = upper.find(kKey);
    if (at == std::string::npos) continue;
    if (auto n = number_after(std::string_view(upper).substr(at), kKey)) value = *n;
  }
  return value;
}

// For `* LIST (\HasNoChildren) "/" "Sent"` the attributes are cut off up to the parenthesis, the
// next space ends the delimiter `/`, and what remains is the name `Sent`.
std::optional<ImapFolder> parse_list_line(const ResponseLine& line) {
  std::string_view text = line.text;
  if (!text.starts_with("* LIST ")) return std::nullopt;
  std::string_view rest = text.substr(7);
  std::string attributes;
  std::string_view tail = rest;
  if (rest.starts_with("(")) {
    std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    attributes = std::string(rest.substr(0, close + 1));
    std::transform(attributes.begin(), attributes.end(), attributes.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    tail = rest.substr(close + 1);
  }
  tail = trim_start(tail);
  std::size_t space = tail.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  ImapFolder folder;
  folder.delimiter = std::string(strip_quotes(tail.substr(0, space)));
  std::string_view raw_name = trim(tail.substr(space + 1));
  if (line.literal && raw_name.ends_with(kLiteralMarker)) {
    // A name the server sent as a literal: its bytes are the name.
    folder.name = *line.literal;
    if (!utf8::is_valid(folder.name)) return std::nullopt;
  } else if (line.repaired) {
    // The literal case is tested first, so this drops only names that would be read out of the
    // repaired text itself.
    return std::nullopt;
  } else if (raw_name.starts_with("\"")) {
    // A quoted string read as one: an escaped quote at the end stays part of the name.
    for (std::size_t i = 1; i < raw_name.size(); ++i) {
      char c = raw_name[i];
      if (c == '\\' && i + 1 < raw_name.size()) {
        folder.name.push_back(raw_name[++i]);
      } else if (c == '"') {
        break;
      } else {
        folder.name.push_back(c);
      }
    }
  } else {
    folder.name = std::string(strip_quotes(raw_name));
  }
  if (folder.name.empty() || !is_mailbox_name_sendable(folder.name)) return std::nullopt;
  // The attributes were lower-cased, so the server's spelling of \Noselect does not matter. A line
  // without an attribute list gives a selectable folder.
  folder.selectable = attributes.find("\\noselect") == std::string::npos;
  return folder;
}

std::vector<ImapFolder> parse_list_response(const std::vector<ResponseLine>& lines) {
  std::vector<ImapFolder> folders;
  for (const auto& line : lines) {
    if (auto folder = parse_list_line(line)) folders.push_back(std::move(*folder));
  }
  return folders;
}

// "* SEARCH 4 7" gives 4 and 7 in the server's order, and a bare "* SEARCH" gives an empty list.
// Only the first such line is read.
std::vector<uint32_t> parse_search(const std::vector<ResponseLine>& lines) {
  std::vector<uint32_t> uids;
  for (const auto& line : lines) {
    if (!ascii_upper(std::string_view(line.text).substr(0, 8)).starts_with("* SEARCH")) continue;
    // The listing decides which local copies are gone: an unreadable or zero UID
    // makes the whole answer untrustworthy.
    for (std::string_view word : words(std::string_view(line.text).substr(8))) {
      auto uid = parse_u32(word);
      if (!uid || *uid == 0)
        throw mail_error(MailErrorCode::protocol, "el servidor listó un UID ilegible: " + clip_detail(word, 40));
      uids.push_back(*uid);
    }
    break;
  }
  return uids;
}

// Gathers one item over as many lines as it takes and answers it on the line that completes it. "*
// 3 FETCH (UID 42 FLAGS (\Seen))" completes at once, with uid 42, one flag, size 0 and no body.
// Lines that come between items are ignored.
std::optional<FetchItem> FetchItemReader::feed(ResponseLine&& line) {
  if (!inside_) {
    if (ascii_upper(line.text).find("FETCH (") == std::string::npos) return std::nullopt;
    inside_ = true;
    text_.clear();
    body_.reset();
  }
  // The limit is tested before appending and covers only the joined text, as the literal is kept
  // apart from it.
  if (text_.size() + line.text.size() >= kMaxItemText)
    throw mail_error(MailErrorCode::protocol, "el servidor mandó una respuesta demasiado grande");
  text_ += line.text;
  // The space keeps the last word of one line from running into the first word of the next.
  text_.push_back(' ');
  if (line.literal) body_ = std::move(line.literal);
  // An item ends when its joined text ends in a closing parenthesis. Until then the reader stays
  // inside it and the next line is appended.
  if (!trim_end(text_).ends_with(")")) return std::nullopt;
  FetchItem item;
  // An item that names no UID gets 0, which inbox_labelled_uids leaves out.
  item.uid = number_after(text_, "UID ").value_or(0);
  item.flags = list_after(text_, "FLAGS (");
  item.size = number64_after(text_, "RFC822.SIZE ").value_or(0);
  item.labels = list_after(text_, "X-GM-LABELS (");
  item.body = std::move(body_);
  // A moved-from optional still counts as holding a value, so it is emptied explicitly.
  body_.reset();
  inside_ = false;
  text_.clear();
  return item;
}

// Takes the lines by value so that each literal can be moved into its item. An item still open
// after the last line is dropped.
std::vector<FetchItem> parse_fetch_items(std::vector<ResponseLine> lines) {
  std::vector<FetchItem> items;
  FetchItemReader reader;
  for (auto& line : lines) {
    if (auto item = reader.feed(std::move(line))) items.push_back(std::move(*item));
  }
  return items;
}

// Leading backslashes are skipped and case is ignored, so "\Inbox" and "INBOX" both match.
bool is_inbox_labelled(const FetchItem& item) {
  return std::any_of(item.labels.begin(), item.labels.end(), [](std::string_view label) {
    while (!label.empty() && label.front() == '\\') label.remove_prefix(1);
    return iequals_ascii(label, "inbox");
  });
}

std::vector<uint32_t> inbox_labelled_uids(const std::vector<FetchItem>& items) {
  std::vector<uint32_t> uids;
  for (const auto& item : items)
    if (item.uid != 0 && is_inbox_labelled(item)) uids.push_back(item.uid);
  return uids;
}

namespace {

// Answers the word at `index`, counted from 0 after `key`, from the first line where it reads as a
// number. Lines without the key, with too few words or with an unreadable word are passed over.
std::optional<uint32_t> uid_code_word(const std::vector<ResponseLine>& lines, std::string_view key, std::size_t index,
                                      bool cut_at_comma) {
  for (const auto& line : lines) {
    auto rest = after_upper_key(line.text, key);
    if (!rest) continue;
    auto ws = words(*rest);
    if (ws.size() <= index) continue;
    std::string_view word = ws[index];
    while (!word.empty() && word.back() == ']') word.remove_suffix(1);
    if (cut_at_comma) word = word.substr(0, word.find(','));
    if (auto uid = parse_u32(word)) return uid;
  }
  return std::nullopt;
}

}  // namespace

// "[APPENDUID 9 31]" holds the UIDVALIDITY at index 0 and the new UID at index 1, so the answer is
// 31.
std::optional<uint32_t> parse_appenduid(const std::vector<ResponseLine>& lines) {
  return uid_code_word(lines, "[APPENDUID ", 1, false);
}

// In "[COPYUID 9 4,6 31,32]" index 2 is the set of new UIDs. The closing bracket is removed and
// the set cut at its first comma, which gives 31, the first copy only.
std::optional<uint32_t> parse_copyuid(const std::vector<ResponseLine>& lines) {
  return uid_code_word(lines, "[COPYUID ", 2, true);
}

}  // namespace pelmora::mail
