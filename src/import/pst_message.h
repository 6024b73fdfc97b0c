#pragma once
// What a PST message's properties become in a ParsedMessage, the same whichever reader
// found them: each reader hands over a property by id (its type and bytes).
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "import/pst_tables.h"
#include "mime/message_types.h"

namespace pelmora::mail {

using PstProperties = std::function<std::optional<pst::PstValue>(uint32_t id)>;

enum : uint32_t {
  kPstSubject = 0x0037,
  kPstSubmitTime = 0x0039,
  kPstRecipientType = 0x0C15,
  kPstSenderName = 0x0C1A,
  kPstSenderAddress = 0x0C1F,
  kPstDeliveryTime = 0x0E06,
  kPstBody = 0x1000,
  kPstHtml = 0x1013,
  kPstInternetId = 0x1035,
  kPstDisplayName = 0x3001,
  kPstEmailAddress = 0x3003,
  kPstIpmSubtree = 0x35E0,
  kPstWastebasket = 0x35E3,
  kPstAttachData = 0x3701,
  kPstAttachFileName = 0x3704,
  kPstAttachMethod = 0x3705,
  kPstAttachLongFileName = 0x3707,
  kPstAttachMime = 0x370E,
  kPstAttachContentId = 0x3712,
  kPstSmtpAddress = 0x39FE,
  kPstInternetCodepage = 0x3FDE,
  kPstSenderSmtpAddress = 0x5D01,
};

enum : uint32_t {
  kPstInt32 = 0x0003,
  kPstString8 = 0x001E,
  kPstUnicode = 0x001F,
  kPstTime = 0x0040,
  kPstBinary = 0x0102
};

std::optional<std::string> pst_text(const std::optional<pst::PstValue>& v);
std::optional<uint32_t> pst_int32(const std::optional<pst::PstValue>& v);
// The node id an entry id names (its last four bytes).
std::optional<uint32_t> pst_entry_id_node(const std::optional<pst::PstValue>& v);

// Everything of a message but its recipients and attachments, preview included.
void read_pst_message_fields(const PstProperties& p, ParsedMessage& m);
// One row of the recipients table.
void add_pst_recipient(const PstProperties& row, ParsedMessage& m);
// One attachment stored by value, the `index`th of the message's table.
void add_pst_attachment(const PstProperties& p, std::string bytes, std::size_t index, ParsedMessage& m);

// A folder's path below the walk's root: none for the root, the parent's path and the
// folder's own name joined by " / ".
std::optional<std::string> pst_folder_path(const std::optional<std::string>& parent_path, std::string name,
                                           bool is_root);

// The folders of a store breadth first from its top folder: each once, the wastebasket left
// out, at most 4,096 (the walk ends there). Both readers walk in this order.
class PstFolderWalk {
 public:
  struct Folder {
    uint32_t nid;
    std::optional<std::string> parent_path;
    bool is_root;
  };
  PstFolderWalk(uint32_t top, std::optional<uint32_t> wastebasket);
  std::optional<Folder> next();
  // A subfolder of a folder `next` gave, whose own path is `path` (none for the top folder).
  void add_child(uint32_t nid, const std::optional<std::string>& path);

 private:
  std::deque<std::pair<uint32_t, std::optional<std::string>>> queue_;
  std::set<uint32_t> seen_;
  std::optional<uint32_t> wastebasket_;
  bool root_ = true;
};

}  // namespace pelmora::mail
