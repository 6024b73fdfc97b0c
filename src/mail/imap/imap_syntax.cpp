/*
 * Builds and checks the text that goes into IMAP commands, and picks the UIDs a sync asks for.
 * Quoting and joining functions turn names, UIDs and flags into arguments, while the *_problem
 * functions return a message instead of throwing, so callers can choose the failure. The UID
 * selection works on plain lists in the order given: sync_threshold yields the starting point for
 * choose_new_uids, choose_older_uids pages backwards, and uid_chunks cuts a list into
 * command-sized pieces.
 */
#include "mail/imap/imap_syntax.h"

#include <algorithm>
#include <limits>

#include "net/mail_error.h"

namespace pelmora::mail {

std::string imap_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    // The backslash has to be escaped as well as the quote, or a name ending in "\" would escape
    // the closing quote. The name a"b is written as "a\"b".
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

bool is_mailbox_name_sendable(std::string_view name) {
  // The length 3 is explicit because a view made from the bare literal would stop at the NUL and
  // leave it out of the search.
  return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string imap_mailbox(std::string_view name) {
  if (!is_mailbox_name_sendable(name))
    throw mail_error(MailErrorCode::protocol, "el nombre de la carpeta tiene un salto de línea o un byte nulo");
  return imap_quote(name);
}

std::string uid_set(const std::vector<uint32_t>& uids) {
  std::string out;
  for (std::size_t i = 0; i < uids.size(); ++i) {
    if (i) out.push_back(',');
    out += std::to_string(uids[i]);
  }
  return out;
}

// No flags give "()", a valid empty list. Flags are copied as they are, so they should have passed
// flags_problem first.
std::string flag_list(const std::vector<std::string>& flags) {
  std::string out = "(";
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (i) out.push_back(' ');
    out += flags[i];
  }
  out.push_back(')');
  return out;
}

namespace {

// ATOM-CHAR of RFC 3501: any CHAR but atom-specials.
bool is_atom_char(unsigned char c) {
  // Rules out control characters, space's neighbours below it, DEL and every byte of a non-ASCII
  // character.
  if (c <= 0x1f || c >= 0x7f) return false;
  switch (c) {
    case '(':
    case ')':
    case '{':
    case ' ':
    case '%':
    case '*':
    case '"':
    case '\\':
    case ']':
      return false;
    default:
      return true;
  }
}

// Keeps a rejected flag on one line of the error message and cuts it after 80 bytes.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back((c == '\r' || c == '\n') ? ' ' : c);
  if (out.size() > 80) out = out.substr(0, 80) + "…";
  return out;
}

template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Tested after the sign is removed, so a lone "+" is refused like an empty text.
  if (text.empty()) return std::nullopt;
  T value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    T digit = static_cast<T>(c - '0');
    // Checks before multiplying, so value never wraps. For 32 bits with value 429496729, digit 5
    // passes and gives 4294967295, while digit 6 lowers the limit to 429496728 and is refused.
    if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

bool is_flag_atom(std::string_view flag) {
  // Only one leading backslash is taken off: "\Seen" passes, while "\" alone and "\*" do not.
  if (!flag.empty() && flag.front() == '\\') flag.remove_prefix(1);
  if (flag.empty()) return false;
  return std::all_of(flag.begin(), flag.end(), [](char c) { return is_atom_char(static_cast<unsigned char>(c)); });
}

std::optional<std::string> folder_name_problem(std::string_view name) {
  if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return std::string("el nombre de la carpeta tiene un salto de línea o un carácter nulo");
  return std::nullopt;
}

std::optional<std::string> flags_problem(const std::vector<std::string>& flags) {
  for (const auto& flag : flags) {
    if (!is_flag_atom(flag)) return "la marca no sirve para IMAP: " + printable(flag);
  }
  return std::nullopt;
}

std::vector<std::vector<uint32_t>> uid_chunks(const std::vector<uint32_t>& uids, std::size_t size) {
  std::vector<std::vector<uint32_t>> out;
  // 45 UIDs with size 20 give chunks of 20, 20 and 5; an empty list gives none. The size must not
  // be 0, since the loop advances by it.
  for (std::size_t i = 0; i < uids.size(); i += size) {
    out.emplace_back(uids.begin() + static_cast<std::ptrdiff_t>(i),
                     uids.begin() + static_cast<std::ptrdiff_t>(std::min(uids.size(), i + size)));
  }
  return out;
}

uint32_t sync_threshold(const std::vector<FolderCursor>& cursors, const std::string& folder, uint32_t uid_validity) {
  for (const auto& cursor : cursors) {
    // The first cursor with this name settles the answer. If its UIDVALIDITY differs, the old UIDs
    // mean nothing any more, and 0 makes choose_new_uids treat the folder as new.
    if (cursor.name == folder) return cursor.uid_validity == uid_validity ? cursor.last_uid : 0;
  }
  return 0;
}

std::vector<uint32_t> choose_new_uids(const std::vector<uint32_t>& all, uint32_t threshold) {
  std::vector<uint32_t> chosen;
  std::copy_if(all.begin(), all.end(), std::back_inserter(chosen), [&](uint32_t uid) { return uid > threshold; });
  // Only a first sync is capped: of 250 UIDs the first 50 are dropped. With a threshold above 0,
  // everything newer is kept, however many there are.
  if (threshold == 0 && chosen.size() > kFirstSyncCap) {
    chosen.erase(chosen.begin(), chosen.end() - static_cast<std::ptrdiff_t>(kFirstSyncCap));
  }
  return chosen;
}

std::vector<uint32_t> choose_older_uids(const std::vector<uint32_t>& all, uint32_t before, uint64_t limit) {
  const uint64_t page = limit == 0 ? kOlderDefaultPage : limit;
  // With before 101 the ceiling is 100; with before 1 it is 0, which keeps nothing because UIDs
  // start at 1.
  const uint32_t ceiling = before - 1u;  // wraps: before 0 keeps every UID
  std::vector<uint32_t> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [&](uint32_t uid) { return uid <= ceiling; });
  // Drops from the front, so the page is the tail of the list: 250 matches with limit 0 lose the
  // first 150.
  if (kept.size() > page) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(page));
  return kept;
}

bool name_listed(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return iequals_ascii(n, name); });
}

std::optional<uint32_t> parse_u32(std::string_view text) { return parse_unsigned<uint32_t>(text); }
std::optional<uint64_t> parse_u64(std::string_view text) { return parse_unsigned<uint64_t>(text); }

}  // namespace pelmora::mail
