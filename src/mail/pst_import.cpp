/*
 * Examines a .pst in steps: size, opening, the first 12 bytes, then the format version. The first
 * step that fails sets its own problem and ends the call. A file that passes them all still gets
 * an "unreadable" problem, as the reader is not available.
 */
#include "mail/pst_import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace pelmora::mail {

std::optional<ImportProblem> check_pst_header(std::string_view head, const std::string& file) {
  const ImportProblem no_header{"unreadable", file + ": no tiene el encabezado de un .pst"};
  if (head.size() < 12 || head.substr(0, 4) != "!BDN") return no_header;
  // The version is little-endian at offset 10: bytes 17 00 in hex give 23 and pass, while 0F 00
  // gives 15 and is reported as "old-pst".
  unsigned version = static_cast<unsigned char>(head[10]) | (static_cast<unsigned char>(head[11]) << 8);
  if (version == 14 || version == 15) return ImportProblem{"old-pst", file};
  if (version != 23) return no_header;
  return std::nullopt;
}

PstImport import_pst(const std::filesystem::path& path, const std::string& file,
                     const std::function<void(std::size_t)>& progress) {
  (void)progress;
  PstImport out;
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    out.problem = ImportProblem{"unreadable", ec.message()};
    return out;
  }
  if (size == 0) {
    out.problem = ImportProblem{"empty", ""};
    return out;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    out.problem = ImportProblem{"unreadable", std::strerror(errno)};
    return out;
  }
  char head[12];
  std::size_t n = std::fread(head, 1, sizeof head, f);
  bool failed = std::ferror(f);
  // Saved before fclose, which may overwrite errno. A file shorter than 12 bytes is no read error;
  // the header check refuses it.
  int saved = errno;
  std::fclose(f);
  if (failed) {
    out.problem = ImportProblem{"unreadable", std::strerror(saved)};
    return out;
  }
  out.problem = check_pst_header(std::string_view(head, n), file);
  if (out.problem) return out;
  out.problem = ImportProblem{"unreadable", file + ": el lector de .pst no está disponible"};
  return out;
}

}  // namespace pelmora::mail
