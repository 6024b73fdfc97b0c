#include "import/pst_direct_reader.h"

#include <algorithm>
#include <new>
#include <vector>

#include "import/import_json.h"
#include "import/pst_message.h"
#include "import/pst_tables.h"

namespace pelmora::mail {

namespace {

using pst::PropertyContext;
using pst::PstFile;
using pst::PstFormatError;
using pst::PstNode;
using pst::TableContext;

constexpr uint32_t kStoreNid = 0x21, kNameMapNid = 0x61;
constexpr uint32_t kRecipientsNid = 0x692, kAttachmentsNid = 0x671;
constexpr uint32_t kHierarchyTable = 0x0D, kContentsTable = 0x0E, kAssociatedTable = 0x0F;
// Attachment methods: by value, and those that hold no bytes of their own (references,
// an embedded message).
constexpr uint32_t kAttachByValue = 1;
constexpr uint32_t kAttachWithoutData[] = {2, 3, 4, 5, 7};
// Messages read between two releases of the file's pages (a few MiB of a usual file).
constexpr std::size_t kReleaseEvery = 256;

PstNode open_node(const PstFile& file, uint32_t nid) {
  const pst::NodeEntry* n = file.node(nid);
  if (!n) throw PstFormatError("missing node");
  return PstNode(file, {n->data_bid, n->sub_bid});
}

PstProperties getter(const PropertyContext& pc) {
  return [&pc](uint32_t id) { return pc.get(id); };
}

// The table's row ids in ascending order. A table keeps its rows in the order they were
// written, moved about by deletions; libpff lists a folder's children by node id, as the
// walk does, so only which rows a table holds is compared.
std::vector<uint32_t> table_row_ids(const PstFile& file, uint32_t nid) {
  const PstNode node = open_node(file, nid);
  TableContext table(node);
  std::vector<uint32_t> ids;
  for (std::size_t i = 0; i < table.rows(); ++i) ids.push_back(table.row_id(i));
  std::ranges::sort(ids);
  return ids;
}

ParsedMessage read_message(const PstFile& file, uint32_t nid) {
  PstNode node = open_node(file, nid);
  PropertyContext pc(node);
  ParsedMessage m;
  read_pst_message_fields(getter(pc), m);
  if (auto ref = node.subnode(kRecipientsNid)) {
    const PstNode recipients_node(file, *ref);
    TableContext recipients(recipients_node);
    for (std::size_t i = 0; i < recipients.rows(); ++i)
      add_pst_recipient([&](uint32_t id) { return recipients.get(i, id); }, m);
  }
  if (auto ref = node.subnode(kAttachmentsNid)) {
    const PstNode table_node(file, *ref);
    TableContext table(table_node);
    for (std::size_t i = 0; i < table.rows(); ++i) {
      auto attachment_ref = node.subnode(table.row_id(i));
      if (!attachment_ref) throw PstFormatError("missing attachment");
      PstNode attachment_node(file, *attachment_ref);
      PropertyContext attachment(attachment_node);
      auto method = pst_int32(attachment.get(kPstAttachMethod));
      if (!method) throw PstFormatError("attachment method");
      if (*method != kAttachByValue) {
        if (std::find(std::begin(kAttachWithoutData), std::end(kAttachWithoutData), *method) ==
            std::end(kAttachWithoutData))
          throw PstFormatError("attachment method");
        continue;
      }
      auto data = attachment.get(kPstAttachData);
      if (!data || data->type != kPstBinary) throw PstFormatError("attachment data");
      add_pst_attachment(getter(attachment), std::string(data->data), i, m);
    }
  }
  return m;
}

struct PlannedFolder {
  std::optional<std::string> path;
  std::vector<uint32_t> messages;
};

// The folders in the walk's order (breadth first from the top of the store, the deleted
// items left out), each with its messages.
std::vector<PlannedFolder> plan_walk(const PstFile& file) {
  // libpff reads these two when it opens a file: one it cannot read fails there.
  const PstNode names_node = open_node(file, kNameMapNid), store_node = open_node(file, kStoreNid);
  PropertyContext names(names_node);
  PropertyContext store(store_node);
  std::optional<uint32_t> subtree = pst_entry_id_node(store.get(kPstIpmSubtree));
  if (!subtree) throw PstFormatError("no top folder");
  std::optional<uint32_t> wastebasket = pst_entry_id_node(store.get(kPstWastebasket));

  std::vector<PlannedFolder> plan;
  PstFolderWalk walk(*subtree, wastebasket);
  while (auto next = walk.next()) {
    const auto& [nid, parent_path, is_root] = *next;
    if (pst::nid_type(nid) != pst::kNidNormalFolder) throw PstFormatError("not a folder");
    const PstNode folder_node = open_node(file, nid);
    PropertyContext folder(folder_node);
    PlannedFolder here;
    if (!is_root) here.path = pst_folder_path(parent_path, pst_text(folder.get(kPstDisplayName)).value_or(""), false);
    std::vector<uint32_t> folders;
    for (uint32_t child : file.children(nid)) {
      if (child == nid) continue;
      const uint32_t type = pst::nid_type(child), base = child & ~0x1Fu;
      if (type == pst::kNidNormalFolder) folders.push_back(child);
      else if (type == pst::kNidNormalMessage) here.messages.push_back(child);
      else if ((type != kHierarchyTable && type != kContentsTable && type != kAssociatedTable) ||
               base != (nid & ~0x1Fu))
        throw PstFormatError("unknown child");
    }
    // The folder's own tables list the same folders and messages.
    if (table_row_ids(file, (nid & ~0x1Fu) | kHierarchyTable) != folders ||
        table_row_ids(file, (nid & ~0x1Fu) | kContentsTable) != here.messages)
      throw PstFormatError("tables disagree");
    for (uint32_t f : folders) walk.add_child(f, here.path);
    plan.push_back(std::move(here));
  }
  return plan;
}

}  // namespace

std::optional<PstReadOutcome> read_pst_messages_direct(const std::string& path,
                                                       const std::function<void(const std::string&)>& message) {
  std::optional<PstFile> file;
  std::vector<PlannedFolder> plan;
  try {
    file.emplace(path);
    plan = plan_walk(*file);
    std::size_t read = 0;
    for (const PlannedFolder& folder : plan)
      for (uint32_t nid : folder.messages) {
        (void)read_message(*file, nid);
        if (++read % kReleaseEvery == 0) file->release_pages();
      }
    file->release_pages();
  } catch (const PstFormatError&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // past the child's memory limit: libpff may still manage
  }
  // Every message read once already; what fails now fails the whole file, so the
  // messages sent are taken back.
  std::string line;
  JsonTextWriter writer(line);
  try {
    std::size_t sent = 0;
    for (const PlannedFolder& folder : plan)
      for (uint32_t nid : folder.messages) {
        line.clear();
        write_imported_message(writer, read_message(*file, nid), folder.path);
        message(line);
        if (++sent % kReleaseEvery == 0) file->release_pages();
      }
  } catch (const std::exception& e) {
    return PstReadOutcome{std::string("no se pudo leer el archivo como .pst: ") + e.what(), {}};
  }
  return PstReadOutcome{};
}

}  // namespace pelmora::mail
