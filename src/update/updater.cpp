/*
 * Runs an update from the host's manifest to a started program. check_for_release fetches and
 * compares the manifest; download_release fetches the package and wraps it in a VerifiedPackage
 * once its signature matches; install_package accepts nothing but that type, so unverified bytes
 * cannot reach it. Both fetches go through https_get, which turns mail-layer errors into
 * UpdateError. No state is kept between calls: the caller carries the Release and the package
 * along.
 */
#include "update/updater.h"

#include <spawn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/connection.h"
#include "net/http_response.h"
#include "support/atomic_file.h"
#include "update/signature.h"
#include "update/update_error.h"
#include "update/version.h"

extern char** environ;

namespace pelmora::update {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr const char* kNotConfigured =
    "updates are not configured in this build: it carries no key to check packages with";

// The default port is left out of the Host header: port 443 gives "h", port 8443 gives "h:8443".
std::string authority(const HttpsUrl& url) {
  return url.port == 443 ? url.host : url.host + ":" + std::to_string(url.port);
}

[[noreturn]] void network_failure(const mail::MailError& e) {
  // A certificate failure's own text ("certificate verify failed") would read as a bad
  // package signature: name the kind instead. The handshake runs at the first read, so
  // such a failure may come as "unreachable" too.
  if (e.code == mail::MailErrorCode::tls || e.detail.find("certificate") != std::string::npos) {
    throw UpdateError("network: the update host's certificate or TLS session was not accepted");
  }
  throw UpdateError("network: could not talk to the update host (" + std::string(mail::mail_error_word(e.code)) +
                    "): " + e.detail);
}

// One GET over TLS to the update host. Progress goes to the listener when there is one.
std::string https_get(const HttpsUrl& url, std::size_t cap, const DownloadListener* listener) {
  try {
    mail::Connection connection = mail::connect_server({url.host, url.port, "tls"});
    mail::send_all(connection, "GET " + url.target + " HTTP/1.1\r\nHost: " + authority(url) +
                                   "\r\nUser-Agent: Pelmora-updater\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    mail::HttpHead head = mail::read_http_head(connection);
    // Redirects end here as well. Following one would leave the host that require_release_host has
    // checked.
    if (head.status != 200) {
      throw UpdateError("the update host answered " + head.status_line + " for " + url.target +
                        (head.status == 404 ? " (not found)" : ""));
    }
    // A chunked reply, or one with no positive length, has no total to count towards and takes the
    // other branch below.
    const bool sized = !head.chunked && head.content_length > 0;
    // Refused before a byte of the body is read and before the listener hears of a start.
    if (sized && head.content_length > cap) throw UpdateError("the package is larger than the updater accepts");
    if (listener) {
      (*listener)(
          {DownloadEvent::Kind::started, sized ? std::optional<uint64_t>(head.content_length) : std::nullopt, 0});
    }
    std::string body;
    if (sized) {
      while (body.size() < head.content_length) {
        // The last piece is whatever remains: 150000 bytes arrive as 65536, 65536 and 18928.
        // Asking for more would wait for bytes the host never announced.
        const std::size_t n = std::min<uint64_t>(kChunk, head.content_length - body.size());
        try {
          body += mail::read_exact_bytes(connection, n);
        } catch (const mail::MailError&) {
          throw UpdateError("network: the download ended early, after " + std::to_string(body.size()) + " of " +
                            std::to_string(head.content_length) + " bytes");
        }
        if (listener) (*listener)({DownloadEvent::Kind::progress, std::nullopt, n});
      }
    } else {
      // The size is unknown beforehand, so the cap goes along to the reader. The listener gets a
      // single progress event for the whole body.
      body = mail::read_http_body(connection, head, cap);
      if (listener && !body.empty()) (*listener)({DownloadEvent::Kind::progress, std::nullopt, body.size()});
    }
    // Means only that the bytes have arrived: download_release checks the signature afterwards and
    // may still refuse them. A failed transfer throws before this event.
    if (listener) (*listener)({DownloadEvent::Kind::finished, std::nullopt, 0});
    return body;
  } catch (const mail::MailError& e) {
    network_failure(e);
  }
}

HttpsUrl manifest_url(const ReleaseSource& source) {
  return HttpsUrl{source.host, source.port, std::string(kManifestPath)};
}

}  // namespace

std::optional<Release> check_for_release(const ReleaseSource& source, std::string_view running) {
  // Without a key no package could ever be accepted: ask no one.
  if (source.public_key.empty()) throw UpdateError(kNotConfigured);
  Release release = parse_manifest(https_get(manifest_url(source), kManifestCap, nullptr));
  // An unreadable manifest version is never newer, so it ends as "no update" rather than as an
  // error.
  if (!is_newer_version(release.version, running)) return std::nullopt;
  return release;
}

VerifiedPackage download_release(const ReleaseSource& source, const Release& release, std::string_view running,
                                 const DownloadListener& listener) {
  // Tested again because the release comes from the caller and need not have passed
  // check_for_release.
  if (!is_newer_version(release.version, running)) {
    throw UpdateError("update refused: version " + release.version + " is not newer than the running " +
                      std::string(running));
  }
  const HttpsUrl url = parse_https_url(release.url);
  require_release_host(url, source);
  // Checked before the download too, so a build without a key fetches nothing.
  if (source.public_key.empty()) {
    throw UpdateError(kNotConfigured);
  }
  std::string bytes = https_get(url, kPackageCap, &listener);
  // The signature vouches for the version offered too: an older package offered as a
  // newer version does not match.
  if (!release_signature_matches(source.public_key, release.version, bytes, release.signature)) {
    throw UpdateError("update refused: the package signature does not match the built-in public key for version " +
                      release.version);
  }
  return VerifiedPackage(release.version, std::move(bytes));
}

std::filesystem::path installed_program(const std::filesystem::path& data_dir) {
  return data_dir / "program" / "pelmora";
}

std::filesystem::path install_package(const std::filesystem::path& data_dir, const VerifiedPackage& package) {
  const std::filesystem::path target = installed_program(data_dir);
  // A folder that already exists is no error here, so repeated installs pass.
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) throw SystemFailure(ec.message());
  // The mode makes the new copy executable, which start_program needs.
  write_file_atomic(target, package.bytes(), 0755);
  return target;
}

pid_t start_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> owned{program.string()};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of owned, so owned must be complete before this loop: a
  // later insertion could move the strings and leave argv dangling.
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno. It takes the path as
  // given, without a PATH search, and the child inherits this process's environment. Nothing here
  // waits for the child.
  const int err = ::posix_spawn(&pid, owned[0].c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) throw UpdateError("could not start the updated program: " + std::string(std::strerror(err)));
  return pid;
}

}  // namespace pelmora::update
