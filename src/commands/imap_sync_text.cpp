/*
 * Appends the results of a folder walk to one string as JSON text. For each folder, folder_begin
 * opens the object and leaves its messages array open, message adds one element, and folder_end
 * closes both; in any other order the text would not be valid JSON. The two first_ flags decide
 * where commas go, the message one starting again with each folder.
 */
#include "commands/imap_sync_text.h"

#include <algorithm>

#include "import/import_json.h"

namespace pelmora::mail {

namespace {

void uid_list(JsonTextWriter& out, const std::vector<uint32_t>& uids) {
  out.raw("[");
  for (std::size_t i = 0; i < uids.size(); ++i) {
    if (i) out.raw(",");
    out.number(uids[i]);
  }
  out.raw("]");
}

}  // namespace

void FolderTextWriter::folder_begin(FolderSync&& head) {
  JsonTextWriter out(out_);
  if (!first_folder_) out.raw(",");
  first_folder_ = false;
  first_message_ = true;
  out.raw("{");
  out.key("name");
  out.text(head.name);
  out.field("uidValidity");
  out.number(head.uid_validity);
  out.field("uids");
  uid_list(out, head.uids);
  out.field("knownFlags");
  // Each entry is a pair of UID and flag list: UID 7 with the flags a and b becomes [7,["a","b"]].
  out.raw("[");
  for (std::size_t i = 0; i < head.known_flags.size(); ++i) {
    if (i) out.raw(",");
    out.raw("[");
    out.number(head.known_flags[i].first);
    out.raw(",[");
    const auto& flags = head.known_flags[i].second;
    for (std::size_t k = 0; k < flags.size(); ++k) {
      if (k) out.raw(",");
      out.text(flags[k]);
    }
    out.raw("]]");
  }
  out.raw("]");
  out.field("messages");
  out.raw("[");
  // Moved into the member because head is gone by the time folder_end writes the list.
  inbox_uids_ = std::move(head.inbox_uids);
}

void FolderTextWriter::expecting(std::size_t messages) {
  // Room for the folder's texts in one go: untouched room costs no memory, while growing
  // by doubling would copy all that was written and hold it twice meanwhile.
  constexpr std::size_t kRoomPerMessage = 64 * 1024;
  // The count is capped before the multiplication, which also keeps the product from overflowing:
  // 2^30 / 65536 is 16384 messages, so 100 messages ask for 6,553,600 more bytes and 50,000 ask
  // for 1 GiB.
  constexpr std::size_t kMaxRoom = std::size_t{1} << 30;
  out_.reserve(out_.size() + std::min(messages, kMaxRoom / kRoomPerMessage) * kRoomPerMessage);
}

void FolderTextWriter::message(ImapMessage&& m) {
  JsonTextWriter out(out_);
  if (!first_message_) out.raw(",");
  first_message_ = false;
  out.raw("{");
  out.key("folder");
  out.text(m.folder);
  out.field("uid");
  out.number(m.uid);
  out.field("uidValidity");
  out.number(m.uid_validity);
  out.field("flags");
  out.raw("[");
  for (std::size_t i = 0; i < m.flags.size(); ++i) {
    if (i) out.raw(",");
    out.text(m.flags[i]);
  }
  out.raw("]");
  out.field("size");
  out.number(m.size);
  out.field("parsed");
  write_parsed_sync(out, m.parsed);
  out.raw("}");
}

void FolderTextWriter::folder_end(const std::vector<uint32_t>& missing) {
  JsonTextWriter out(out_);
  out.raw("]");
  // The key is left out only when there is no list at all; an empty list is still written as [].
  // missingUids below is left out when empty.
  if (inbox_uids_) {
    out.field("inboxUids");
    uid_list(out, *inbox_uids_);
  }
  if (!missing.empty()) {
    out.field("missingUids");
    uid_list(out, missing);
  }
  inbox_uids_.reset();
  out.raw("}");
}

SyncTextWriter::SyncTextWriter(std::string& out) : FolderTextWriter(out) { out_ += "{\"folders\":["; }

void SyncTextWriter::finish() { out_ += "]}"; }

}  // namespace pelmora::mail
