/*
 * Turns raw property values, fetched by id through a callback, into the fields, recipients and
 * attachments of a ParsedMessage. Small converters check a value's type and length first and give
 * none on a mismatch, so a malformed property is handled like an absent one and the fallbacks
 * apply. The caller fills one message by reading its fields, then adding recipients and
 * attachments row by row. Separately, PstFolderWalk queues folder ids: the caller takes one with
 * next, then hands its subfolders back through add_child before asking for another.
 */
#include "import/pst_message.h"

#include "import/pst_reader.h"
#include "mime/parser.h"
#include "support/text.h"
#include "support/utf8.h"

namespace pelmora::mail {

namespace {

std::optional<uint64_t> time_of(const std::optional<pst::PstValue>& v) {
  if (!v || v->type != kPstTime || v->data.size() < 8) return std::nullopt;
  uint64_t t = 0;
  // Little-endian: starting at byte 7 leaves byte 0 lowest, so 01 02 followed by six zeros gives
  // 0x0201.
  for (int i = 7; i >= 0; --i) t = (t << 8) | static_cast<unsigned char>(v->data[i]);
  return t;
}

// Strips whole runs of either bracket at both ends: "<<a@b>>" gives "a@b", and "<>" gives an empty
// string, which callers take as no id.
std::string strip_angles(std::string s) {
  s = trim_ascii(s);
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == '<' || s[a] == '>')) ++a;
  while (b > a && (s[b - 1] == '<' || s[b - 1] == '>')) --b;
  return s.substr(a, b - a);
}

bool blank(const std::optional<std::string>& s) { return !s || trim_ascii(*s).empty(); }

// Text-typed HTML ignores the code page; binary HTML is decoded by it. A missing page, or one not
// matched here such as 1252, falls back to Latin-1.
std::optional<std::string> html_of(const PstProperties& p) {
  auto v = p(kPstHtml);
  if (!v) return std::nullopt;
  if (v->type == kPstUnicode || v->type == kPstString8) return pst_text(v);
  if (v->type != kPstBinary) return std::nullopt;
  auto page = pst_int32(p(kPstInternetCodepage));
  if (page && *page >= 1) {
    if (*page == 1200) return pst_utf16_text(v->data, true);
    if (*page == 1201) return pst_utf16_text(v->data, false);
    if (*page == 65001) return utf8::repair(v->data);
  }
  return pst_latin1_text(v->data);
}

}  // namespace

std::optional<std::string> pst_text(const std::optional<pst::PstValue>& v) {
  if (!v) return std::nullopt;
  if (v->type == kPstUnicode) return pst_utf16_text(v->data, true);
  if (v->type == kPstString8) return pst_latin1_text(v->data);
  return std::nullopt;
}

std::optional<uint32_t> pst_int32(const std::optional<pst::PstValue>& v) {
  if (!v || v->type != kPstInt32 || v->data.size() < 4) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(v->data.data());
  // The top byte is widened to unsigned before the shift, since 0x80 or more would reach the sign
  // bit of an int.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
}

std::optional<uint32_t> pst_entry_id_node(const std::optional<pst::PstValue>& v) {
  // The node id sits at bytes 20 to 23, hence the minimum of 24.
  if (!v || v->type != kPstBinary || v->data.size() < 24) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(v->data.data()) + 20;
  return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
}

// A sender left with only a directory name is still kept, unlike a recipient in add_pst_recipient.
void read_pst_message_fields(const PstProperties& p, ParsedMessage& m) {
  std::string id = strip_angles(pst_text(p(kPstInternetId)).value_or(""));
  if (!id.empty()) m.message_id = id;
  m.subject = pst_text(p(kPstSubject)).value_or("");
  std::string sender = trim_ascii(pst_text(p(kPstSenderAddress)).value_or(""));
  // An Exchange directory name is no address: the SMTP form stands in when stored.
  if (!sender.empty() && sender.front() == '/') {
    std::string smtp = trim_ascii(pst_text(p(kPstSenderSmtpAddress)).value_or(""));
    if (!smtp.empty()) sender = smtp;
  }
  if (!sender.empty()) {
    ParsedAddress from;
    from.email = sender;
    if (auto name = pst_text(p(kPstSenderName)); !blank(name)) from.name = *name;
    m.from.push_back(std::move(from));
  }
  std::optional<uint64_t> when = time_of(p(kPstDeliveryTime));
  if (!when) when = time_of(p(kPstSubmitTime));
  if (when) m.date = filetime_iso(*when);
  m.text = pst_text(p(kPstBody));
  m.html = html_of(p);
  // Text wins whenever the property exists, even if empty; HTML is used only when there is no text
  // value.
  m.preview = m.text ? make_preview(m.text) : m.html ? make_preview(m.html) : "";
}

void add_pst_recipient(const PstProperties& row, ParsedMessage& m) {
  // An empty SMTP column counts as none, so the e-mail address still serves.
  auto smtp = pst_text(row(kPstSmtpAddress));
  std::string address = trim_ascii(!blank(smtp) ? *smtp : pst_text(row(kPstEmailAddress)).value_or(""));
  if (address.empty() || address.front() == '/') return;
  ParsedAddress a;
  a.email = address;
  if (auto name = pst_text(row(kPstDisplayName)); !blank(name)) a.name = *name;
  // A missing type counts as 1 (to); values other than 1 and 2 go to bcc.
  uint32_t type = pst_int32(row(kPstRecipientType)).value_or(1);
  (type == 1 ? m.to : type == 2 ? m.cc : m.bcc).push_back(std::move(a));
}

// The index is the zero-based table row, so an unnamed first attachment becomes "adjunto-1"; rows
// the caller skips still use up a number.
void add_pst_attachment(const PstProperties& p, std::string bytes, std::size_t index, ParsedMessage& m) {
  ParsedPart part;
  auto long_name = pst_text(p(kPstAttachLongFileName));
  auto short_name = pst_text(p(kPstAttachFileName));
  part.name = !blank(long_name)    ? *long_name
              : !blank(short_name) ? *short_name
                                   : "adjunto-" + std::to_string(index + 1);
  auto mime = pst_text(p(kPstAttachMime));
  part.mime = blank(mime) ? "application/octet-stream" : trim_ascii(*mime);
  // Taken before the move below, which leaves bytes unspecified.
  part.size = bytes.size();
  part.data = std::move(bytes);
  std::string cid = strip_angles(pst_text(p(kPstAttachContentId)).value_or(""));
  if (!cid.empty()) {
    part.cid = cid;
    m.inline_parts.push_back(std::move(part));
  } else {
    m.attachments.push_back(std::move(part));
  }
}

std::optional<std::string> pst_folder_path(const std::optional<std::string>& parent_path, std::string name,
                                           bool is_root) {
  if (is_root) return std::nullopt;
  name = trim_ascii(name);
  // An empty parent path equals none, because add_child stores a missing path as "". A nameless
  // folder takes its parent's path: "A" with " B " gives "A / B", with "" just "A".
  if (!parent_path || parent_path->empty()) return name.empty() ? std::nullopt : std::optional<std::string>(name);
  return name.empty() ? *parent_path : *parent_path + " / " + name;
}

PstFolderWalk::PstFolderWalk(uint32_t top, std::optional<uint32_t> wastebasket)
    : queue_{{top, std::nullopt}}, wastebasket_(wastebasket) {}

std::optional<PstFolderWalk::Folder> PstFolderWalk::next() {
  constexpr std::size_t kMaxFolders = 4096;
  while (!queue_.empty()) {
    auto [nid, parent_path] = std::move(queue_.front());
    queue_.pop_front();
    const bool is_root = root_;
    root_ = false;
    // A repeated id is dropped here, so folders that list each other cannot loop the walk.
    if (!seen_.insert(nid).second) continue;
    if (seen_.size() > kMaxFolders) {
      // Reached at the 4,097th distinct id; emptying the queue makes later calls return none too.
      queue_.clear();
      return std::nullopt;
    }
    // Its subfolders stay out as well, since the caller never receives it to add them. It still
    // counts towards the limit.
    if (wastebasket_ && nid == *wastebasket_) continue;
    return Folder{nid, std::move(parent_path), is_root};
  }
  return std::nullopt;
}

void PstFolderWalk::add_child(uint32_t nid, const std::optional<std::string>& path) {
  queue_.emplace_back(nid, path ? *path : std::string());
}

}  // namespace pelmora::mail
