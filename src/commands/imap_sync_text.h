#pragma once
// mail_imap_sync's and mail_imap_older's answers written as JSON text while the folder walk
// goes, message by message: a large answer is never held as a tree, only as the text the
// page receives.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mail/imap/imap_folders.h"

namespace pelmora::mail {

// Writes each folder the walk gives as the object to_json(FolderSync) makes, with the same
// keys in the same order, one after another with commas between.
class FolderTextWriter : public SyncSink {
 public:
  explicit FolderTextWriter(std::string& out) : out_(out) {}
  void folder_begin(FolderSync&& head) override;
  void expecting(std::size_t messages) override;
  void message(ImapMessage&& message) override;
  void folder_end(const std::vector<uint32_t>& missing) override;

 protected:
  std::string& out_;

 private:
  bool first_folder_ = true;
  bool first_message_ = true;
  std::optional<std::vector<uint32_t>> inbox_uids_;  // written after the folder's messages
};

// Writes `{"folders":[...]}`, the folders as FolderTextWriter writes them.
class SyncTextWriter : public FolderTextWriter {
 public:
  explicit SyncTextWriter(std::string& out);
  // Closes the answer; call once the walk has ended.
  void finish();
};

}  // namespace pelmora::mail
