#pragma once
// Reading what an IMAP server answers: response lines with their literals, tagged
// completions, LIST, SEARCH, FETCH items, APPENDUID/COPYUID and the small helpers they
// share. Pure functions over text; the session feeds them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::mail {

// Stands in the text of a line for the literal that followed it.
inline constexpr std::string_view kLiteralMarker = "<literal>";

struct ResponseLine {
  std::string text;                    // the line, with "<literal>" appended when it announced one
  std::optional<std::string> literal;  // the literal's bytes
  bool repaired = false;               // the line's bytes were not UTF-8: text is a repair, not what came
};

// The n of a line ending in "{n}" or "{n+}" (trailing white space ignored).
std::optional<uint64_t> literal_size(std::string_view text);

// The line completes the command of this tag (tag followed by one space, exact case).
bool is_tagged(std::string_view text, std::string_view tag);
// A tagged completion that says OK (compared upper-cased).
bool is_tagged_ok(std::string_view text, std::string_view tag);

// Some line, upper-cased, contains the word.
bool has_capability(const std::vector<ResponseLine>& lines, std::string_view word);

// The decimal number right after the first `key` (case-sensitive), within u32.
std::optional<uint32_t> number_after(std::string_view text, std::string_view key);
std::optional<uint64_t> number64_after(std::string_view text, std::string_view key);

// The parenthesised list after the first `key` (which ends with "(").
std::vector<std::string> list_after(std::string_view text, std::string_view key);

// An untagged line that may change the selected folder's UID list: "* n EXISTS",
// "* n EXPUNGE", "* VANISHED ..." or a response code UIDVALIDITY (case ignored).
bool tells_folder_change(std::string_view text);

// The UIDVALIDITY of a SELECT response (the last readable one), 0 when none.
uint32_t select_uid_validity(const std::vector<ResponseLine>& lines);

struct ImapFolder {
  std::string name;
  std::string delimiter;
  bool selectable = true;
};

// One "* LIST" line as a folder; nothing for other lines and unreadable ones. A name
// that could not go back to the server byte for byte (CR, LF or NUL in it, or bytes
// that are not UTF-8) is no folder either: it would name another one, or end a command.
std::optional<ImapFolder> parse_list_line(const ResponseLine& line);
std::vector<ImapFolder> parse_list_response(const std::vector<ResponseLine>& lines);

// The numbers of the first "* SEARCH" line.
std::vector<uint32_t> parse_search(const std::vector<ResponseLine>& lines);

// One message of a FETCH response.
struct FetchItem {
  uint32_t uid = 0;
  std::vector<std::string> flags;
  uint64_t size = 0;
  std::vector<std::string> labels;  // X-GM-LABELS
  std::optional<std::string> body;
};

// Collects FETCH items line by line, so bodies can be handed on as soon as their
// item completes instead of after the whole response.
class FetchItemReader {
 public:
  // The text of one item (its literals aside) may not pass this: "protocol".
  static constexpr std::size_t kMaxItemText = 16u * 1024 * 1024;
  // Takes one line (its literal is moved out); answers the item it completed, if any.
  std::optional<FetchItem> feed(ResponseLine&& line);

 private:
  bool inside_ = false;
  std::string text_;
  std::optional<std::string> body_;
};

std::vector<FetchItem> parse_fetch_items(std::vector<ResponseLine> lines);

// The item is labelled inbox ("\Inbox", "\\Inbox", "inbox"...).
bool is_inbox_labelled(const FetchItem& item);
// UIDs of the items labelled inbox, in order.
std::vector<uint32_t> inbox_labelled_uids(const std::vector<FetchItem>& items);

std::optional<uint32_t> parse_appenduid(const std::vector<ResponseLine>& lines);
std::optional<uint32_t> parse_copyuid(const std::vector<ResponseLine>& lines);

}  // namespace pelmora::mail
