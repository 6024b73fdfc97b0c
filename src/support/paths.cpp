/*
 * Works out where the application keeps its configuration and data, and creates those folders on
 * request. A location comes from an XDG variable or else from the home folder, and the ensure
 * functions pass it through create_private_dirs before returning it. Failures leave as
 * SystemFailure.
 */
#include "support/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "support/failure.h"
#include "support/utf8.h"

namespace pelmora::paths {
namespace {

namespace fs = std::filesystem;

fs::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  throw SystemFailure("no se encontró la carpeta personal del usuario");
}

// The XDG rule: the variable counts only when it holds an absolute path.
fs::path base_dir(const char* variable, const char* fallback_below_home) {
  // An empty or relative value, such as `conf`, is ignored and the home folder is used.
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return home_dir() / fallback_below_home;
}

}  // namespace

fs::path config_dir() { return base_dir("XDG_CONFIG_HOME", ".config") / kAppIdentifier; }
fs::path data_dir() { return base_dir("XDG_DATA_HOME", ".local/share") / kAppIdentifier; }

fs::path ensure_config_dir() {
  fs::path dir = config_dir();
  create_private_dirs(dir);
  return dir;
}

fs::path ensure_data_dir() {
  fs::path dir = data_dir();
  create_private_dirs(dir);
  return dir;
}

void create_private_dirs(const fs::path& dir) {
  std::vector<fs::path> missing;
  // Climbs to the nearest existing ancestor, collecting what is absent; `stat` follows links, so a
  // link to a folder also ends the climb.
  for (fs::path p = dir.lexically_normal(); !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) throw SystemFailure(std::generic_category().message(ENOTDIR));
      break;
    }
    missing.push_back(p);
    // The parent of `/` is `/` itself, so the climb would not end without this.
    if (p == p.parent_path()) break;
  }
  // Parents were collected last, hence the reverse order. EEXIST is accepted because another
  // process may have made the folder meanwhile.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      throw SystemFailure(std::generic_category().message(errno));
    }
  }
}

}  // namespace pelmora::paths

namespace pelmora {

std::string path_text(const std::filesystem::path& path) { return utf8::repair(path.native()); }

}  // namespace pelmora
