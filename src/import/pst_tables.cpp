/*
 * Maps a Unicode PST into memory and decodes it layer by layer, throwing PstFormatError when a
 * check fails. Opening the file checks the header, loads both page trees into sorted vectors and
 * groups nodes by parent, so later lookups are binary searches. From a node's block ids, PstNode
 * gathers data and subnodes, Heap cuts the data into allocations, and PropertyContext or
 * TableContext finds typed values in them. Values are views into the mapping or into buffers held
 * by the node or context, so file, node and context must outlive them.
 */
#include "import/pst_tables.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef PELMORA_LIBPFF_DECRYPT
// As in pst_reader.cpp: the package claims libbfio support without shipping its header.
#include <libpff/features.h>
#undef LIBPFF_HAVE_BFIO
#include <libpff.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>

#ifdef PELMORA_LIBPFF_DECRYPT
// libpff exports its block decryption without declaring it in its header. Using it
// rather than a table of our own gives exactly libpff's bytes, which the fallback reader
// and the tests compare against. Type 1 permutes bytes; type 2 is keyed by the block id.
extern "C" ssize_t libpff_encryption_decrypt(uint8_t encryption_type, uint32_t encryption_key, uint8_t* data,
                                             size_t data_size, libpff_error_t** error);
#endif

namespace pelmora::mail::pst {

namespace {

// A page is 496 bytes of body and a 16-byte trailer; entries fill the first 488 bytes and the rest
// of the body describes them. A block is at most 8192 bytes with its trailer, which leaves up to
// 8176 of payload.
constexpr std::size_t kPageSize = 512;
constexpr std::size_t kPageBody = 496;
constexpr std::size_t kPageEntries = 488;
constexpr std::size_t kBlockTrailer = 16;
constexpr std::size_t kBlockMax = 8192;
constexpr std::size_t kBlockDataMax = kBlockMax - kBlockTrailer;
// B-trees of a file within the size limit are a handful of levels deep; more is damage.
constexpr int kMaxTreeDepth = 16;
constexpr uint8_t kPageBlockTree = 0x80, kPageNodeTree = 0x81;
constexpr uint64_t kInternalBlock = 0x2;

[[noreturn]] void fail(const std::string& what) { throw PstFormatError(what); }

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint64_t u64(const unsigned char* p) { return u32(p) | (uint64_t(u32(p + 4)) << 32); }
const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The format's CRC-32: the reflected 0xEDB88320 polynomial, no initial or final inversion;
// eight bytes a step, since every page and block of the file passes here.
struct CrcTables {
  std::array<std::array<uint32_t, 256>, 8> t{};
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    // t[s][i] is the CRC of byte i followed by s zero bytes, which lets eight bytes be looked up
    // at once, each in the table for its distance from the end of the step.
    for (uint32_t i = 0; i < 256; ++i)
      for (std::size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

uint32_t crc32(const unsigned char* p, std::size_t n) {
  static const CrcTables tables;
  const auto& t = tables.t;
  uint32_t c = 0;
  for (; n >= 8; n -= 8, p += 8) {
    uint32_t a = u32(p) ^ c, b = u32(p + 4);
    c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
        t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c;
}

// Folds the low 32 bits of offset ^ bid to 16: offset 0x12345 and id 0x10 give 0x12355, then
// 0x2355 ^ 1 = 0x2354. It ties a page or block to its place as well as its id.
uint16_t signature(uint64_t offset, uint64_t bid) {
  uint32_t v = static_cast<uint32_t>(offset ^ bid);
  return static_cast<uint16_t>((v >> 16) ^ v);
}

// Fixed-size property types and their sizes; strings and binaries are variable.
std::optional<std::size_t> fixed_size(uint32_t type) {
  switch (type) {
    case 0x0002:
      return 2;
    case 0x0003:
    case 0x0004:
    case 0x000A:
      return 4;
    case 0x000B:
      return 1;
    case 0x0005:
    case 0x0006:
    case 0x0007:
    case 0x0014:
    case 0x0040:
      return 8;
    default:
      return std::nullopt;
  }
}

bool is_variable(uint32_t type) { return type == 0x001E || type == 0x001F || type == 0x0102; }

}  // namespace

std::size_t NodeData::total() const {
  std::size_t n = 0;
  for (auto b : blocks) n += b.size();
  return n;
}

std::string NodeData::joined() const {
  std::string out;
  out.reserve(total());
  for (auto b : blocks) out.append(b);
  return out;
}

// The header is read first because it gives the tree roots. Both trees are then loaded whole, with
// level -1 and no first key, as a root has no parent entry to agree with.
PstFile::PstFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open");
  struct stat st {};
  // Two pages cover the furthest header field, which ends at byte 528, so read_header needs no
  // bounds checks of its own.
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kPageSize * 2)) {
    ::close(fd);
    fail("size");
  }
  size_ = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) fail("mmap");
  map_ = static_cast<const unsigned char*>(map);
  ::madvise(map, size_, MADV_SEQUENTIAL);
  read_header();
  read_nodes(nbt_root_[0], nbt_root_[1], -1, std::nullopt, 0);
  read_blocks(bbt_root_[0], bbt_root_[1], -1, std::nullopt, 0);
  // Children by parent: one pass over the node ids, which come sorted.
  std::vector<std::pair<uint32_t, uint32_t>> by_parent;
  by_parent.reserve(nodes_.size());
  for (const NodeEntry& n : nodes_) by_parent.emplace_back(n.parent, n.nid);
  // The sort is stable, so the children of a parent keep the ascending id order of nodes_.
  // children_ comes out sorted by parent, which children() needs for its binary search.
  std::stable_sort(by_parent.begin(), by_parent.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [parent, nid] : by_parent) {
    if (children_.empty() || children_.back().first != parent) children_.emplace_back(parent, std::vector<uint32_t>{});
    children_.back().second.push_back(nid);
  }
}

PstFile::~PstFile() {
  if (map_) ::munmap(const_cast<unsigned char*>(map_), size_);
}

void PstFile::release_pages() const {
  if (map_) ::madvise(const_cast<unsigned char*>(map_), size_, MADV_DONTNEED);
}

// What was read stays readable after a release: the map is private and never written, so
// its pages come back from the page cache.
void PstFile::count_read() const {
  // Tree pages and blocks are counted alike, and the resident pages are dropped every kReadsHeld
  // reads, which limits the memory a long walk holds.
  if (++reads_ % kReadsHeld == 0) release_pages();
}

void PstFile::read_header() {
  const unsigned char* h = map_;
  if (std::memcmp(h, "!BDN", 4) != 0 || std::memcmp(h + 8, "SM", 2) != 0) fail("magic");
  // Unicode with 512-byte pages only; 4k-page and ANSI files are left to the other reader.
  if (u16(h + 10) != 23) fail("version");
  if (u32(h + 4) != crc32(h + 8, 471) || u32(h + 524) != crc32(h + 8, 516)) fail("header crc");
  if (h[512] != 0x80) fail("sentinel");
  encryption_ = h[513];
#ifdef PELMORA_LIBPFF_DECRYPT
  if (encryption_ > 2) fail("encryption");
#else
  if (encryption_ != 0) fail("encryption");
#endif
  if (u64(h + 184) != size_) fail("file size");
  nbt_root_[0] = u64(h + 216);
  nbt_root_[1] = u64(h + 224);
  bbt_root_[0] = u64(h + 232);
  bbt_root_[1] = u64(h + 240);
}

// Bounds are checked before a byte is read; size_ - offset cannot wrap because offset > size_ is
// ruled out first. The trailer must then repeat the type twice and agree on signature, id and CRC.
std::string_view PstFile::page(uint64_t bid, uint64_t offset, uint8_t type) const {
  if (offset % kPageSize != 0 || offset > size_ || size_ - offset < kPageSize) fail("page offset");
  const unsigned char* p = map_ + offset;
  const unsigned char* trailer = p + kPageBody;
  if (trailer[0] != type || trailer[1] != type) fail("page type");
  if (u16(trailer + 2) != signature(offset, bid)) fail("page signature");
  if (u64(trailer + 8) != bid) fail("page id");
  if (u32(trailer + 4) != crc32(p, kPageBody)) fail("page crc");
  return {reinterpret_cast<const char*>(p), kPageBody};
}

// Makes the checks common to both trees and returns the entry bytes, their count and the page's
// level, 0 being a leaf. A level of -1 accepts the root at whatever height it stands.
PstFile::TreePage PstFile::tree_page(uint64_t bid, uint64_t offset, uint8_t type, int level, int depth,
                                     unsigned leaf_width) const {
  if (depth > kMaxTreeDepth) fail("tree depth");
  count_read();
  const unsigned char* p = bytes(page(bid, offset, type));
  const unsigned count = p[kPageEntries], max = p[kPageEntries + 1], width = p[kPageEntries + 2],
                 here = p[kPageEntries + 3];
  if (level >= 0 && here != static_cast<unsigned>(level)) fail("tree level");
  // With count within max and width * max within 488, the callers can read count entries without
  // further checks: a page holds up to 15 of 32 bytes or 20 of 24.
  if (count > max || width * max > kPageEntries) fail("tree page count");
  if (here == 0 ? width != leaf_width : (width != 24 || count == 0)) fail("tree entry size");
  return {p, count, here};
}

// Walks the tree depth first, left to right, appending leaf entries to nodes_. The expected level
// falls by one at each step, so a page cannot lead back to one above it.
void PstFile::read_nodes(uint64_t bid, uint64_t offset, int level, std::optional<uint64_t> first_key, int depth) {
  const auto [p, count, here] = tree_page(bid, offset, kPageNodeTree, level, depth, 32);
  if (here == 0) {
    for (unsigned i = 0; i < count; ++i) {
      const unsigned char* e = p + i * 32;
      uint64_t nid = u64(e);
      if (nid > 0xFFFFFFFFu) fail("node id");
      // An index entry's key must equal the first key of the page it names; an empty leaf has none
      // to compare.
      if (i == 0 && first_key && *first_key != nid) fail("node key");
      // nodes_ is shared by all leaves, so ids must rise strictly across page borders too. node()
      // searches on that order, and a leaf with entries that is named twice fails here.
      if (!nodes_.empty() && nodes_.back().nid >= nid) fail("node order");
      // The lowest bit is not treated as part of a block id; it is cleared here and in the block
      // index so that the two compare equal.
      nodes_.push_back(
          {static_cast<uint32_t>(nid), u32(e + 24), u64(e + 8) & ~uint64_t(1), u64(e + 16) & ~uint64_t(1)});
    }
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* e = p + i * 24;
    if (i == 0 && first_key && *first_key != u64(e)) fail("node key");
    read_nodes(u64(e + 8), u64(e + 16), static_cast<int>(here) - 1, u64(e), depth + 1);
  }
}

void PstFile::read_blocks(uint64_t bid, uint64_t offset, int level, std::optional<uint64_t> first_key, int depth) {
  const auto [p, count, here] = tree_page(bid, offset, kPageBlockTree, level, depth, 24);
  if (here == 0) {
    for (unsigned i = 0; i < count; ++i) {
      const unsigned char* e = p + i * 24;
      uint64_t key = u64(e);
      if (i == 0 && first_key && *first_key != key) fail("block key");
      key &= ~uint64_t(1);
      if (!blocks_.empty() && blocks_.back().bid >= key) fail("block order");
      uint64_t at = u64(e + 8);
      uint16_t size = u16(e + 16);
      // Payload and trailer are rounded up to 64 bytes: a size of 100 gives 116, then 128, with
      // the trailer at 112. The extent is checked against the file once, here, and block() relies
      // on that.
      const std::size_t extent = (static_cast<std::size_t>(size) + kBlockTrailer + 63) / 64 * 64;
      if (size > kBlockDataMax || at % 64 != 0 || at > size_ || size_ - at < extent) fail("block extent");
      blocks_.push_back({key, at, size});
    }
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* e = p + i * 24;
    if (i == 0 && first_key && *first_key != u64(e)) fail("block key");
    read_blocks(u64(e + 8), u64(e + 16), static_cast<int>(here) - 1, u64(e), depth + 1);
  }
}

const NodeEntry* PstFile::node(uint32_t nid) const {
  auto it =
      std::lower_bound(nodes_.begin(), nodes_.end(), nid, [](const NodeEntry& n, uint32_t k) { return n.nid < k; });
  return it != nodes_.end() && it->nid == nid ? &*it : nullptr;
}

// A node without children gets the shared empty list, so the reference is valid either way for as
// long as the file object lives.
const std::vector<uint32_t>& PstFile::children(uint32_t parent) const {
  auto it = std::lower_bound(children_.begin(), children_.end(), parent,
                             [](const auto& c, uint32_t k) { return c.first < k; });
  return it != children_.end() && it->first == parent ? it->second : no_children_;
}

// A block's payload, its trailer checked (size, signature, id, CRC).
std::string_view PstFile::block(uint64_t bid) const {
  count_read();
  bid &= ~uint64_t(1);
  auto it =
      std::lower_bound(blocks_.begin(), blocks_.end(), bid, [](const BlockEntry& b, uint64_t k) { return b.bid < k; });
  if (it == blocks_.end() || it->bid != bid) fail("no such block");
  const std::size_t extent = (static_cast<std::size_t>(it->size) + kBlockTrailer + 63) / 64 * 64;
  const unsigned char* p = map_ + it->offset;
  const unsigned char* trailer = p + extent - kBlockTrailer;
  if (u16(trailer) != it->size) fail("block size");
  if (u16(trailer + 2) != signature(it->offset, bid)) fail("block signature");
  if ((u64(trailer + 8) & ~uint64_t(1)) != bid) fail("block id");
  if (u32(trailer + 4) != crc32(p, it->size)) fail("block crc");
  return {reinterpret_cast<const char*>(p), it->size};
}

// A data block of an encrypted file, decrypted into a copy that `out` owns.
std::string_view PstFile::decrypt(uint64_t bid, std::string_view stored, NodeData& out) const {
#ifdef PELMORA_LIBPFF_DECRYPT
  if (stored.empty()) return stored;
  // The mapping is read-only and decryption works in place, hence the copy. Its bytes do not move
  // when the owning pointer does, so the view holds for as long as out.decrypted keeps it.
  auto copy = std::make_unique_for_overwrite<char[]>(stored.size());
  std::memcpy(copy.get(), stored.data(), stored.size());
  libpff_error_t* error = nullptr;
  const ssize_t done = libpff_encryption_decrypt(encryption_, static_cast<uint32_t>(bid),
                                                 reinterpret_cast<uint8_t*>(copy.get()), stored.size(), &error);
  if (error) libpff_error_free(&error);
  if (done < 0 || static_cast<std::size_t>(done) != stored.size()) fail("decryption");
  std::string_view plain(copy.get(), stored.size());
  out.decrypted.push_back(std::move(copy));
  return plain;
#else
  (void)bid, (void)stored, (void)out;
  fail("encryption");
#endif
}

// `level` is what the block must be: 0 a data block, 1 an XBLOCK, 2 an XXBLOCK, -1 any.
void PstFile::collect_data(uint64_t bid, int level, NodeData& out) const {
  std::string_view b = block(bid);
  // Bit 0x2 of the id tells a tree block from a data block. The root may be either, so the data of
  // a small node can be a single block with no tree above it.
  if (!(bid & kInternalBlock)) {
    if (level > 0) fail("data tree leaf");
    // Only data blocks are encrypted; the trees above them and subnode blocks are not.
    out.blocks.push_back(encryption_ != 0 ? decrypt(bid, b, out) : b);
    return;
  }
  const unsigned char* p = bytes(b);
  if (b.size() < 8 || p[0] != 0x01) fail("data tree block");
  const int here = p[1];
  const unsigned count = u16(p + 2);
  const uint32_t total = u32(p + 4);
  // A level of -1 takes a root of either height; below it children must be exactly one lower,
  // which ends the recursion at data blocks.
  if (here < 1 || here > 2 || (level >= 0 && here != level) || count == 0) fail("data tree level");
  if (8 + std::size_t(count) * 8 > b.size()) fail("data tree count");
  // out may already hold blocks from sibling trees, so the stated total is compared with what this
  // tree alone added.
  const std::size_t before = out.total();
  for (unsigned i = 0; i < count; ++i) {
    collect_data(u64(p + 8 + 8 * i), here - 1, out);
    // Blocks named over and over could describe far more than the file holds.
    if (out.total() > size_) fail("data tree larger than the file");
  }
  if (out.total() - before != total) fail("data tree size");
}

NodeData PstFile::data(uint64_t bid) const {
  NodeData out;
  if (bid == 0) fail("node without data");
  collect_data(bid, -1, out);
  return out;
}

// A leaf (level 0) holds 24-byte entries of node id, data block and subnode block; an index block
// (level 1) holds 16-byte entries whose second half is the id of the block below.
void PstFile::collect_subnodes(uint64_t bid, int depth, std::vector<std::pair<uint32_t, NodeRef>>& out) const {
  if (depth > 2) fail("subnode tree depth");
  std::string_view b = block(bid);
  const unsigned char* p = bytes(b);
  if (!(bid & kInternalBlock) || b.size() < 8 || p[0] != 0x02) fail("subnode block");
  const unsigned level = p[1], count = u16(p + 2);
  if (level == 0) {
    if (8 + std::size_t(count) * 24 > b.size()) fail("subnode count");
    for (unsigned i = 0; i < count; ++i) {
      const unsigned char* e = p + 8 + 24 * i;
      uint64_t nid = u64(e);
      if (nid > 0xFFFFFFFFu) fail("subnode id");
      // out grows across leaves, so ids must rise strictly over the whole list; PstNode::subnode
      // relies on that order for its binary search.
      if (!out.empty() && out.back().first >= nid) fail("subnode order");
      out.emplace_back(static_cast<uint32_t>(nid), NodeRef{u64(e + 8) & ~uint64_t(1), u64(e + 16) & ~uint64_t(1)});
    }
    return;
  }
  if (level != 1 || 8 + std::size_t(count) * 16 > b.size()) fail("subnode level");
  for (unsigned i = 0; i < count; ++i) collect_subnodes(u64(p + 8 + 16 * i + 8), depth + 1, out);
}

std::vector<std::pair<uint32_t, NodeRef>> PstFile::subnodes(uint64_t bid) const {
  std::vector<std::pair<uint32_t, NodeRef>> out;
  if (bid != 0) collect_subnodes(bid, 0, out);
  return out;
}

PstNode::PstNode(const PstFile& file, NodeRef ref)
    : file_(file), data_(file.data(ref.data_bid)), subnodes_(file.subnodes(ref.sub_bid)) {}

std::optional<NodeRef> PstNode::subnode(uint32_t nid) const {
  auto it =
      std::lower_bound(subnodes_.begin(), subnodes_.end(), nid, [](const auto& s, uint32_t k) { return s.first < k; });
  if (it == subnodes_.end() || it->first != nid) return std::nullopt;
  return it->second;
}

// Each data block is one heap page. Its first two bytes locate a map with the allocation count
// and, from map_at + 4, one more offset than there are allocations: allocation k runs from offset
// k to offset k + 1. The views point into data, whose blocks must outlive the heap.
Heap::Heap(const NodeData& data, uint8_t client_signature) {
  if (data.blocks.empty()) fail("empty heap");
  pages_.reserve(data.blocks.size());
  for (std::size_t i = 0; i < data.blocks.size(); ++i) {
    std::string_view b = data.blocks[i];
    const unsigned char* p = bytes(b);
    if (b.size() < 4) fail("heap page");
    const std::size_t map_at = u16(p);
    if (i == 0) {
      if (b.size() < 12 || p[2] != 0xEC || p[3] != client_signature) fail("heap header");
      user_root_ = u32(p + 4);
    }
    if (map_at + 4 > b.size()) fail("heap map");
    const std::size_t allocs = u16(p + map_at);
    if (map_at + 4 + 2 * (allocs + 1) > b.size()) fail("heap map size");
    std::vector<std::string_view> here;
    here.reserve(allocs);
    for (std::size_t k = 0; k < allocs; ++k) {
      std::size_t from = u16(p + map_at + 4 + 2 * k), to = u16(p + map_at + 4 + 2 * (k + 1));
      if (from > to || to > map_at) fail("heap allocation");
      here.push_back(b.substr(from, to - from));
    }
    pages_.push_back(std::move(here));
    bytes_ += b.size();
  }
}

std::string_view Heap::allocation(uint32_t hid) const {
  if ((hid & 0x1F) != 0) fail("not a heap id");
  // A heap id has zeros in its low 5 bits, a one-based index in the next 11 and the page above
  // them: 0x00010040 is the second allocation of page 1.
  const std::size_t index = (hid >> 5) & 0x7FF, page = hid >> 16;
  if (index == 0 || page >= pages_.size() || index > pages_[page].size()) fail("heap id");
  return pages_[page][index - 1];
}

// hnid is a heap id when its low five bits are zero and a subnode id otherwise; 0 is an empty
// value.
std::string_view ValueSource::variable(uint32_t hnid) const {
  if (hnid == 0) return {};
  if ((hnid & 0x1F) == 0) return heap_.allocation(hnid);
  auto ref = node_.subnode(hnid);
  if (!ref) fail("value subnode");
  NodeData data = node_.file().data(ref->data_bid);
  // A single block in the mapping can be viewed directly. A decrypted one belongs to data, so data
  // moves into owned_data_ to keep it alive; several blocks are joined into one string kept in
  // owned_.
  if (data.blocks.size() == 1 && data.decrypted.empty()) return data.blocks[0];
  if (data.blocks.size() == 1) return owned_data_.emplace_back(std::move(data)).blocks[0];
  owned_.push_back(data.joined());
  return owned_.back();
}

std::string_view ValueSource::fixed(uint32_t hid, std::size_t size) const {
  std::string_view v = heap_.allocation(hid);
  if (v.size() != size) fail("fixed value size");
  return v;
}

namespace {

// The records under a BTH page `levels` above its leaves; keys `key` bytes, data `data`.
void bth_records(const Heap& heap, uint32_t hid, std::size_t key, std::size_t data, std::size_t levels,
                 std::vector<std::string_view>& out) {
  std::string_view v = heap.allocation(hid);
  // A leaf record is key and data; an index record is key and the 4-byte heap id of the page
  // below. For properties that is 2 + 6 = 8 bytes and 2 + 4 = 6.
  const std::size_t width = levels == 0 ? key + data : key + 4;
  if (v.size() % width != 0) fail("bth page");
  for (std::size_t at = 0; at < v.size(); at += width) {
    // Index pages that name the same pages over and over could multiply without end.
    if ((out.size() + 1) * width > heap.total_size()) fail("bth larger than its heap");
    if (levels == 0) out.push_back(v.substr(at, width));
    else bth_records(heap, u32(bytes(v) + at + key), key, data, levels - 1, out);
  }
}

// Checks the 8-byte header, whose key and data widths must be what the caller expects, then
// collects the leaf records in page order. A root of 0 is an empty tree.
std::vector<std::string_view> bth(const Heap& heap, uint32_t header_hid, std::size_t key, std::size_t data) {
  std::string_view h = heap.allocation(header_hid);
  const unsigned char* p = bytes(h);
  if (h.size() != 8 || p[0] != 0xB5 || p[1] != key || p[2] != data) fail("bth header");
  std::size_t levels = p[3];
  if (levels > 8) fail("bth depth");
  std::vector<std::string_view> out;
  if (u32(p + 4) != 0) bth_records(heap, u32(p + 4), key, data, levels, out);
  return out;
}

}  // namespace

// Each record is an id, a type and four bytes that hold the value or refer to it. Ids must rise
// strictly, which refuses duplicates and lets get() use a binary search.
PropertyContext::PropertyContext(const PstNode& node) : heap_(node.data(), 0xBC), values_(node, heap_) {
  for (std::string_view r : bth(heap_, heap_.user_root(), 2, 6)) {
    const unsigned char* p = bytes(r);
    Record rec{u16(p), u16(p + 2), u32(p + 4)};
    if (!records_.empty() && records_.back().id >= rec.id) fail("property order");
    records_.push_back(rec);
  }
}

// nullopt means the property is absent; a type that is neither fixed nor variable comes back with
// empty data.
std::optional<PstValue> PropertyContext::get(uint32_t id) const {
  auto it =
      std::lower_bound(records_.begin(), records_.end(), id, [](const Record& r, uint32_t k) { return r.id < k; });
  if (it == records_.end() || it->id != id) return std::nullopt;
  PstValue v{it->type, {}};
  auto size = fixed_size(it->type);
  if (size && *size <= 4) {
    // Stored in the record itself, little-endian.
    static_assert(sizeof(Record::value) == 4);
    v.data = std::string_view(reinterpret_cast<const char*>(&it->value), *size);
  } else if (size) {
    v.data = values_.fixed(it->value, *size);
  } else if (is_variable(it->type)) {
    v.data = values_.variable(it->value);
  }
  return v;
}

// The heap's user root leads to a 22-byte header, which gives the row layout, the row index and
// the row data, followed by 8 bytes for each column.
TableContext::TableContext(const PstNode& node) : heap_(node.data(), 0x7C), values_(node, heap_) {
  std::string_view info = heap_.allocation(heap_.user_root());
  const unsigned char* p = bytes(info);
  if (info.size() < 22 || p[0] != 0x7C) fail("table info");
  const std::size_t cols = p[1];
  if (info.size() != 22 + 8 * cols || cols == 0) fail("table columns");
  row_size_ = u16(p + 8);
  bitmap_offset_ = u16(p + 6);
  // One presence bit per column, rounded up to bytes: 10 columns take 2, and the bitmap must end
  // exactly where the row does.
  const std::size_t bitmap_bytes = (cols + 7) / 8;
  if (u16(p + 2) > u16(p + 4) || u16(p + 4) > u16(p + 6) || bitmap_offset_ + bitmap_bytes != row_size_)
    fail("table row layout");
  for (std::size_t i = 0; i < cols; ++i) {
    const unsigned char* c = p + 22 + 8 * i;
    Column col{u32(c), u16(c + 4), c[6], c[7]};
    // Cells must end before the bitmap, and their presence bits must lie inside it, so row_id and
    // get can read a cell without checking its place again.
    if (col.offset + std::size_t(col.size) > bitmap_offset_ || col.bit >= cols) fail("table column");
    columns_.push_back(col);
  }
  // The row index counts the rows.
  const std::vector<std::string_view> index = bth(heap_, u32(p + 10), 4, 4);
  row_count_ = index.size();
  const uint32_t rows_hnid = u32(p + 14);
  // An empty table returns before the checks on row size and row data, so it need not name any.
  if (row_count_ == 0) return;
  if (row_size_ == 0 || row_size_ > kBlockDataMax) fail("table row size");
  if ((rows_hnid & 0x1F) == 0) {
    std::string_view rows = heap_.allocation(rows_hnid);
    if (rows.size() != row_count_ * row_size_) fail("table rows size");
    row_blocks_.push_back(rows);
    rows_per_block_ = row_count_;
  } else {
    auto ref = node.subnode(rows_hnid);
    if (!ref) fail("table rows subnode");
    // Kept in a member because row_blocks_ may view the decrypted buffers it owns.
    rows_data_ = node.file().data(ref->data_bid);
    const NodeData& data = rows_data_;
    // Rows do not straddle blocks. At 100 bytes a row, 81 fit in 8176 and the last 76 bytes go
    // unused; row 200 is then row 38 of block 2, at byte 3800.
    rows_per_block_ = kBlockDataMax / row_size_;
    std::size_t left = row_count_;
    for (std::string_view b : data.blocks) {
      std::size_t here = std::min(left, rows_per_block_);
      if (b.size() < here * row_size_) fail("table rows block");
      row_blocks_.push_back(b.substr(0, here * row_size_));
      left -= here;
    }
    if (left != 0) fail("table rows missing");
  }
  // Each row id is listed once in the index and names the row it points at.
  for (std::string_view e : index) {
    const uint32_t id = u32(bytes(e)), at = u32(bytes(e) + 4);
    if (at >= row_count_ || row_id(at) != id) fail("table index");
  }
}

std::string_view TableContext::row_bytes(std::size_t row) const {
  if (row >= row_count_) fail("table row");
  // For rows held in the heap, rows_per_block_ equals the row count, so the block is 0 for each
  // row.
  return row_blocks_[row / rows_per_block_].substr((row % rows_per_block_) * row_size_, row_size_);
}

uint32_t TableContext::row_id(std::size_t row) const {
  std::string_view r = row_bytes(row);
  for (const Column& c : columns_)
    if (c.tag == 0x67F20003) {
      if (c.size != 4) fail("row id column");
      return u32(bytes(r) + c.offset);
    }
  fail("no row id column");
}

std::optional<PstValue> TableContext::get(std::size_t row, uint32_t id) const {
  std::string_view r = row_bytes(row);
  const unsigned char* p = bytes(r);
  for (const Column& c : columns_) {
    if ((c.tag >> 16) != id) continue;
    // Bit 0 is the top bit of the first bitmap byte, so column bit 10 is 0x20 in byte 1. A clear
    // bit throws, whereas a property without a column gives nullopt.
    if (!((p[bitmap_offset_ + c.bit / 8] >> (7 - c.bit % 8)) & 1)) fail("absent cell");
    PstValue v{c.tag & 0xFFFF, {}};
    auto size = fixed_size(v.type);
    if (size) {
      // Fixed values sit in the row itself, even those of 8 bytes, which a property context keeps
      // in its heap. A cell may be wider than its value; the first bytes are taken.
      if (c.size < *size) fail("cell size");
      v.data = r.substr(c.offset, *size);
    } else if (is_variable(v.type)) {
      if (c.size != 4) fail("cell size");
      v.data = values_.variable(u32(p + c.offset));
    }
    return v;
  }
  return std::nullopt;
}

}  // namespace pelmora::mail::pst
