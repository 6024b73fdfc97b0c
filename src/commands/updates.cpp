/*
 * Carries one release through three steps: a check stores the offered release as pending, a
 * download turns the pending release into a verified package, and an install takes that package.
 * Both later steps get a version from the page and throw unless it equals the stored one, which
 * forces the order check, download, install. The two values live in the app's UpdateState under
 * its mutex, which is held during the install but not while a check or a download is under way.
 */
#include "commands/updates.h"

#include "app/command_error.h"
#include "app/managed_states.h"
#include "config/app_config.h"
#include "update/update_error.h"

namespace pelmora {

namespace {

struct Target {
  update::ReleaseSource source;
  std::string running;
};

#ifdef PELMORA_TESTING
std::mutex g_test_mutex;
std::optional<Target> g_test_target;
#endif

Target target() {
#ifdef PELMORA_TESTING
  {
    std::lock_guard lock(g_test_mutex);
    // A copy leaves the lock, so a test may change the target while a command is running.
    if (g_test_target) return *g_test_target;
  }
#endif
  const config::UpdaterConfig& c = config::updater();
  return {{c.host, c.port, c.pubkey}, std::string(config::kVersion)};
}

Json release_json(const update::Release& r, const std::string& running) {
  Json out = Json::object();
  out["version"] = r.version;
  out["currentVersion"] = running;
  out["notes"] = r.notes.empty() ? Json(nullptr) : Json(r.notes);
  out["date"] = r.date.empty() ? Json(nullptr) : Json(r.date);
  return out;
}

// The release the page names must be the one the last check offered.
update::Release pending_release(UpdateState& state, const std::string& version) {
  std::lock_guard lock(state.mutex);
  if (!state.pending || state.pending->version != version) {
    throw CommandError("update refused: no release " + version + " was offered by the last check");
  }
  // Returned by value, so the download can go on after the lock is released, even if another check
  // replaces pending.
  return *state.pending;
}

}  // namespace

Json update_check(App& app) {
  const Target t = target();
  std::optional<update::Release> release = update::check_for_release(t.source, t.running);
  UpdateState& state = app.states.updates;
  std::lock_guard lock(state.mutex);
  if (!release) return nullptr;
  // A package stays usable when the same release is offered again: with 1.2.0 pending, another
  // offer of 1.2.0 keeps it, while 1.3.0 drops it.
  if (!state.pending || state.pending->version != release->version) state.verified.reset();
  state.pending = *release;
  return release_json(*release, t.running);
}

Json update_download(App& app, const std::string& version) {
  const Target t = target();
  UpdateState& state = app.states.updates;
  const update::Release release = pending_release(state, version);
  update::VerifiedPackage package =
      update::download_release(t.source, release, t.running, [&app](const update::DownloadEvent& e) {
        Json payload = Json::object();
        if (e.kind == update::DownloadEvent::Kind::started) {
          payload["event"] = "started";
          payload["contentLength"] = e.content_length ? Json(*e.content_length) : Json(nullptr);
        } else if (e.kind == update::DownloadEvent::Kind::progress) {
          payload["event"] = "progress";
          payload["chunkLength"] = e.chunk_length;
        } else {
          payload["event"] = "finished";
        }
        app.shell.emit_event("update-download", payload);
      });
  // Taken only once the package exists; if the download throws, a package verified earlier stays
  // in place.
  std::lock_guard lock(state.mutex);
  state.verified = std::move(package);
  return nullptr;
}

Json update_install(App& app, const std::string& version) {
  UpdateState& state = app.states.updates;
  std::lock_guard lock(state.mutex);
  if (!state.verified || state.verified->version() != version) {
    throw CommandError("update refused: release " + version + " has not been downloaded and verified");
  }
  // The lock stays held, so a check, a close or a finished download cannot replace the package
  // while it is being installed.
  std::filesystem::path installed = update::install_package(app.shell.app_data_dir(), *state.verified);
  app.shell.set_relaunch_program(installed);
  return installed.string();
}

Json update_close(App& app) {
  UpdateState& state = app.states.updates;
  std::lock_guard lock(state.mutex);
  state.pending.reset();
  state.verified.reset();
  return nullptr;
}

#ifdef PELMORA_TESTING
void set_updater_for_tests(const update::ReleaseSource& source, const std::string& running) {
  std::lock_guard lock(g_test_mutex);
  if (source.host.empty()) {
    g_test_target.reset();
  } else {
    g_test_target = Target{source, running};
  }
}
#endif

}  // namespace pelmora
