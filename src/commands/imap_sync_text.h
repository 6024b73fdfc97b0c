#pragma once
// mail_imap_sync's answer written as JSON text while the folder walk goes, message by
// message: a large sync never holds its answer as a tree, only the text the page receives.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mail/imap/imap_folders.h"

namespace pelmora::mail {

// Writes `{"folders":[...]}` with the same keys, in the same order, as to_json(FolderSync).
class SyncTextWriter : public SyncSink {
 public:
  explicit SyncTextWriter(std::string& out);
  void folder_begin(FolderSync&& head) override;
  void expecting(std::size_t messages) override;
  void message(ImapMessage&& message) override;
  void folder_end(const std::vector<uint32_t>& missing) override;
  // Closes the answer; call once the walk has ended.
  void finish();

 private:
  std::string& out_;
  bool first_folder_ = true;
  bool first_message_ = true;
  std::optional<std::vector<uint32_t>> inbox_uids_;  // written after the folder's messages
};

}  // namespace pelmora::mail
