#pragma once
// The updater's commands: check for a release, fetch and verify it (with progress events
// "update-download"), install it as the user's own copy, forget it.
#include <mutex>
#include <optional>
#include <string>

#include "app/app.h"
#include "update/manifest.h"
#include "update/release_source.h"
#include "update/updater.h"

namespace pelmora {

// The release the last check offered and, once fetched, its verified package.
struct UpdateState {
  std::mutex mutex;
  std::optional<update::Release> pending;
  std::optional<update::VerifiedPackage> verified;
};

Json update_check(App& app);
Json update_download(App& app, const std::string& version);
Json update_install(App& app, const std::string& version);
Json update_close(App& app);

#ifdef PELMORA_TESTING
// Points the updater at a loopback host with a test key and a running version of the
// test's choosing; an empty host restores the build's settings.
void set_updater_for_tests(const update::ReleaseSource& source, const std::string& running);
#endif

}  // namespace pelmora
