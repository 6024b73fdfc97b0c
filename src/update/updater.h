#pragma once
// The updater: ask the update host for its latest release, fetch the package, check its
// Ed25519 signature over the offered version and the exact bytes before anything else
// touches them, then swap it in as the user's own copy of the program and start that copy.
//
// The copy lives under the data folder ("program/pelmora"); a system package would need
// root to replace and is left to the system's package manager.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/manifest.h"
#include "update/release_source.h"

namespace pelmora::update {

inline constexpr std::size_t kManifestCap = 1u << 20;
inline constexpr std::size_t kPackageCap = 512u << 20;

struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind;
  std::optional<uint64_t> content_length;  // started only, when the host sent one
  std::size_t chunk_length = 0;            // progress only
};
using DownloadListener = std::function<void(const DownloadEvent&)>;

// A package whose signature matched: only download_release makes one.
class VerifiedPackage {
 public:
  const std::string& version() const { return version_; }
  const std::string& bytes() const { return bytes_; }

 private:
  friend VerifiedPackage download_release(const ReleaseSource&, const Release&, std::string_view,
                                          const DownloadListener&);
  VerifiedPackage(std::string version, std::string bytes) : version_(std::move(version)), bytes_(std::move(bytes)) {}
  std::string version_;
  std::string bytes_;
};

// The release on offer when it is newer than `running`, else none. Failures: UpdateError.
std::optional<Release> check_for_release(const ReleaseSource& source, std::string_view running);

// Fetches the package from the update host and checks its signature. Refuses a release
// that is not newer than `running`, an address that is not https on the update host, a
// package cut short and a signature that does not vouch for the release's version of
// these bytes. Nothing is written to disk.
VerifiedPackage download_release(const ReleaseSource& source, const Release& release, std::string_view running,
                                 const DownloadListener& listener);

std::filesystem::path installed_program(const std::filesystem::path& data_dir);

// Replaces the user's copy in one rename (a crash leaves the old copy or the new one);
// answers its path. Failures: the system's text.
std::filesystem::path install_package(const std::filesystem::path& data_dir, const VerifiedPackage& package);

// Starts `program` with `args` as a process of its own; answers its id. Failures: UpdateError.
pid_t start_program(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace pelmora::update
