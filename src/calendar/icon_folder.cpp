/*
 * Collects the SVG pictures under a chosen folder as relative paths with base64 contents, within
 * limits on depth, count and bytes. scan_icon_folder resolves the root and hands it to a Walk,
 * which descends in name order and adds to one shared list and byte total. An entry that cannot be
 * read is skipped, whereas a bad root throws Failure.
 */
#include "calendar/icon_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support/base64.h"
#include "support/failure.h"
#include "support/utf8.h"

namespace fs = std::filesystem;

namespace pelmora {

namespace {

// The extension keeps its dot, so "MAPA.SVG" gives ".SVG", four characters, and passes once
// lowered.
bool is_svg(const fs::path& p) {
  std::string ext = p.extension().string();
  if (ext.size() != 4) return false;
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".svg";
}

class Walk {
 public:
  Walk(fs::path root, const IconScanLimits& limits) : root_(std::move(root)), limits_(limits) {}

  // The root is depth 0, so with max_depth 3 a picture at a/b/c/x.svg is found and one at
  // a/b/c/d/x.svg is not.
  void directory(const fs::path& dir, int depth) {
    if (depth > limits_.max_depth || full()) return;
    std::vector<fs::path> entries;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      entries.push_back(it->path());
    }
    // Directory order is unspecified; sorting first keeps it from deciding which pictures remain
    // when a limit cuts the list short.
    std::stable_sort(entries.begin(), entries.end(), icon_name_less);
    for (const fs::path& entry : entries) {
      if (full()) return;
      fs::file_status status = fs::symlink_status(entry, ec);
      if (ec || fs::is_symlink(status)) continue;  // links are never followed
      if (fs::is_directory(status)) {
        directory(entry, depth + 1);
        continue;
      }
      if (!fs::is_regular_file(status) || !is_svg(entry)) continue;
      uintmax_t size = fs::file_size(entry, ec);
      if (ec || size > limits_.max_file_bytes) continue;
      // Ends this call only: at 47 MiB of 48, a 2 MiB file stops its folder, yet the parent's loop
      // goes on and may still take a smaller one.
      if (total_ + size > limits_.max_total_bytes) return;  // the rest of this folder is not looked at
      std::ifstream in(entry, std::ios::binary);
      if (!in) continue;
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) continue;
      total_ += bytes.size();
      fs::path relative = entry.lexically_relative(root_);
      if (relative.empty()) continue;
      files_.push_back({utf8::repair(relative.generic_string()), base64::encode(bytes)});
    }
  }

  std::vector<IconFile> take() { return std::move(files_); }

 private:
  bool full() const { return files_.size() >= limits_.max_files || total_ >= limits_.max_total_bytes; }

  fs::path root_;
  const IconScanLimits& limits_;
  std::vector<IconFile> files_;
  uintmax_t total_ = 0;
};

}  // namespace

bool icon_name_less(const fs::path& a, const fs::path& b) {
  // std::string compares as unsigned bytes through char_traits, giving the byte-wise order.
  return a.filename().string() < b.filename().string();
}

std::vector<IconFile> scan_icon_folder(const std::string& folder, const IconScanLimits& limits) {
  std::error_code ec;
  // canonical needs an existing path and resolves links, so the chosen folder may itself be a
  // link, unlike the entries below it.
  fs::path root = fs::canonical(fs::path(folder), ec);
  if (ec) throw Failure("No se pudo abrir la carpeta.");
  if (!fs::is_directory(root, ec) || ec) throw Failure("La ruta elegida no es una carpeta.");
  Walk walk(root, limits);
  walk.directory(root, 0);
  return walk.take();
}

}  // namespace pelmora
