#pragma once
// The storage and table layers of a Unicode PST, read from a mapped file: the node and
// block B-trees, data trees, subnode trees, the heap of a node, its property context
// and table contexts. Every offset, size, count and id taken from the file is checked;
// whatever is not understood or fails a check throws PstFormatError, and the caller
// gives up on the file.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::mail::pst {

struct PstFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The low five bits of a node id say what kind of node it is.
enum : uint32_t { kNidNormalFolder = 0x02, kNidSearchFolder = 0x03, kNidNormalMessage = 0x04 };
inline uint32_t nid_type(uint64_t nid) { return static_cast<uint32_t>(nid & 0x1F); }

struct NodeEntry {
  uint32_t nid = 0;
  uint32_t parent = 0;
  uint64_t data_bid = 0;
  uint64_t sub_bid = 0;
};

struct BlockEntry {
  uint64_t bid = 0;  // without the reserved low bit
  uint64_t offset = 0;
  uint16_t size = 0;
};

// One node's own data or one subnode's: where its blocks and its subnodes are.
struct NodeRef {
  uint64_t data_bid = 0;
  uint64_t sub_bid = 0;
};

// Bytes of a node's data tree: block payloads in order, views into the mapping or, for an
// encrypted file, into decrypted copies owned here (they stay put when NodeData moves).
struct NodeData {
  std::vector<std::string_view> blocks;
  std::vector<std::unique_ptr<char[]>> decrypted;
  std::size_t total() const;
  // All blocks as one string (a value stored in a subnode may span blocks).
  std::string joined() const;
};

class PstFile {
 public:
  // Maps the file and reads the header and both B-trees whole.
  explicit PstFile(const std::string& path);
  ~PstFile();
  PstFile(const PstFile&) = delete;
  PstFile& operator=(const PstFile&) = delete;

  const NodeEntry* node(uint32_t nid) const;
  // Nodes whose parent is `parent`, by node id (the tree's order).
  const std::vector<uint32_t>& children(uint32_t parent) const;

  NodeData data(uint64_t bid) const;
  // Gives back the pages of the file read so far: a mapped page counts towards the
  // reader's memory once read, and a walk through the whole file would hold it all.
  // Later reads bring them back from the page cache.
  void release_pages() const;
  // The subnodes under a subnode block, by node id; empty for bid 0.
  std::vector<std::pair<uint32_t, NodeRef>> subnodes(uint64_t bid) const;

 private:
  std::string_view block(uint64_t bid) const;
  std::string_view decrypt(uint64_t bid, std::string_view stored, NodeData& out) const;
  void read_header();
  // A B-tree page with its entry count and level checked, and the entries' width: `leaf_width`
  // at level 0, 24 bytes above.
  struct TreePage {
    const unsigned char* entries;
    unsigned count;
    unsigned level;
  };
  TreePage tree_page(uint64_t bid, uint64_t offset, uint8_t type, int level, int depth, unsigned leaf_width) const;
  void read_nodes(uint64_t bid, uint64_t offset, int level, std::optional<uint64_t> first_key, int depth);
  void read_blocks(uint64_t bid, uint64_t offset, int level, std::optional<uint64_t> first_key, int depth);
  std::string_view page(uint64_t bid, uint64_t offset, uint8_t type) const;
  void collect_data(uint64_t bid, int depth, NodeData& out) const;
  void collect_subnodes(uint64_t bid, int depth, std::vector<std::pair<uint32_t, NodeRef>>& out) const;

  const unsigned char* map_ = nullptr;
  std::size_t size_ = 0;
  // Tree pages and blocks read between two releases of the mapped pages: each read maps the
  // pages around it too, so a walk over the file (the trees, a folder's table of 20,000 rows)
  // would otherwise hold the whole file.
  static constexpr std::size_t kReadsHeld = 64;
  void count_read() const;
  mutable std::size_t reads_ = 0;
  uint8_t encryption_ = 0;
  std::vector<NodeEntry> nodes_;
  std::vector<BlockEntry> blocks_;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> children_;  // by parent id
  std::vector<uint32_t> no_children_;
  uint64_t nbt_root_[2] = {0, 0}, bbt_root_[2] = {0, 0};
};

// A node with its data read and its subnodes known.
class PstNode {
 public:
  PstNode(const PstFile& file, NodeRef ref);
  PstNode(PstNode&&) = default;
  PstNode(const PstNode&) = delete;
  PstNode& operator=(const PstNode&) = delete;
  const NodeData& data() const { return data_; }
  std::optional<NodeRef> subnode(uint32_t nid) const;
  const PstFile& file() const { return file_; }

 private:
  const PstFile& file_;
  NodeData data_;
  std::vector<std::pair<uint32_t, NodeRef>> subnodes_;
};

// The heap-on-node of a node's data.
class Heap {
 public:
  Heap(const NodeData& data, uint8_t client_signature);
  std::string_view allocation(uint32_t hid) const;
  uint32_t user_root() const { return user_root_; }
  std::size_t total_size() const { return bytes_; }

 private:
  std::vector<std::vector<std::string_view>> pages_;  // per block: its allocations
  uint32_t user_root_ = 0;
  std::size_t bytes_ = 0;
};

// A property's type and its bytes; bytes are read for the fixed types up to 8 bytes and
// for strings and binaries (the only ones the importer looks at), empty for the others.
struct PstValue {
  uint32_t type = 0;
  std::string_view data;
};

// Values of string, binary and 8-byte types: where they live (heap or subnode).
class ValueSource {
 public:
  ValueSource(const PstNode& node, const Heap& heap) : node_(node), heap_(heap) {}
  std::string_view variable(uint32_t hnid) const;
  std::string_view fixed(uint32_t hid, std::size_t size) const;

 private:
  const PstNode& node_;
  const Heap& heap_;
  mutable std::deque<std::string> owned_;    // values joined from several blocks
  mutable std::deque<NodeData> owned_data_;  // decrypted single-block values
};

// A node's property context.
class PropertyContext {
 public:
  // Values are views into the node's data: the node must outlive the context.
  explicit PropertyContext(const PstNode& node);
  explicit PropertyContext(const PstNode&& node) = delete;
  std::optional<PstValue> get(uint32_t id) const;

 private:
  struct Record {
    uint16_t id;
    uint16_t type;
    uint32_t value;
  };
  Heap heap_;
  ValueSource values_;
  std::vector<Record> records_;
};

// A table context: its rows in stored order, cells by property id.
class TableContext {
 public:
  // Cells are views into the node's data: the node must outlive the table.
  explicit TableContext(const PstNode& node);
  explicit TableContext(const PstNode&& node) = delete;
  std::size_t rows() const { return row_count_; }
  // The cell of `id` in row `row`: nothing when the table has no such column. A cell
  // marked absent throws (the importer does not guess what a missing cell means).
  std::optional<PstValue> get(std::size_t row, uint32_t id) const;
  // The row's id (its first column).
  uint32_t row_id(std::size_t row) const;

 private:
  struct Column {
    uint32_t tag;
    uint16_t offset;
    uint8_t size;
    uint8_t bit;
  };
  std::string_view row_bytes(std::size_t row) const;
  Heap heap_;
  ValueSource values_;
  std::vector<Column> columns_;
  std::vector<std::string_view> row_blocks_;
  NodeData rows_data_;  // the rows' subnode, when they live in one
  std::string owned_rows_;
  std::size_t row_size_ = 0, rows_per_block_ = 0, row_count_ = 0, bitmap_offset_ = 0;
};

}  // namespace pelmora::mail::pst
