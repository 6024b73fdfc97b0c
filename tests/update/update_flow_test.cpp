// The updater end to end through its commands, against a loopback HTTPS update host
// trusted through the test CA and a key pair made for the test.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/updates.h"
#include "fakes/fake_app.h"
#include "servers/loopback_server.h"
#include "servers/test_ca.h"
#include "support/atomic_file.h"
#include "update/signing_key.h"
#include "update/updater.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::FakeApp;
using testing::LoopbackServer;
using testing::ScopedCertFile;
using testing::ServerPeer;
using testing::SigningKey;
using testing::TempDir;

// The version the updater is told it is running, lower than the 1.2.0 offered by default.
constexpr const char* kRunning = "1.1.22";

// Writes its version into the file named by its first argument: what "reporting the new
// version" means for this stand-in program.
std::string program_reporting(const std::string& version) {
  // printf adds no line end, so the file holds exactly the version and can be compared directly.
  return "#!/bin/sh\nprintf '%s' '" + version + "' > \"$1\"\n";
}

// What the host offers. The defaults describe a good release, and a test changes just the fields
// it wants to be wrong.
struct Offer {
  std::string version = "1.2.0";
  std::string package = program_reporting("1.2.0");
  std::string signature;   // empty: signed by the test key
  std::string url;         // empty: the package on this host
  std::size_t served = 0;  // bytes of the package actually sent; 0: all
};

// A loopback update host serving a manifest and a package. The port is known once it is
// constructed, so the order is: construct, build the manifest from package_url, call set_manifest,
// then point the updater at it.
class UpdateHost {
 public:
  explicit UpdateHost(Offer offer, bool tls = true)
      : offer_(std::move(offer)),
        server_([this, tls](ServerPeer& peer) { tls ? answer(peer) : answer_plain(peer); },
                tls ? std::optional(testing::test_ca("trusted").server) : std::nullopt) {}

  uint16_t port() const { return server_.port(); }
  std::string package_url() const { return "https://127.0.0.1:" + std::to_string(port()) + "/pkg/pelmora"; }
  int package_requests() const { return package_requests_.load(); }
  // Counts connections, not requests, so zero shows that the updater never reached for the
  // network.
  int connections() const { return server_.accepted(); }
  void set_manifest(std::string manifest) {
    // The server answers while the test waits inside an update command, so the manifest is shared
    // between threads and guarded; the request counter is atomic for the same reason.
    std::lock_guard lock(mutex_);
    manifest_ = std::move(manifest);
  }

 private:
  void answer(ServerPeer& peer) {
    auto request = testing::read_http_request(peer);
    // A client that leaves before sending a request, as after a failed handshake, gets no answer
    // and is not counted.
    if (!request) return;
    std::string manifest;
    {
      // Copied under the lock so that the lock is not held while sending.
      std::lock_guard lock(mutex_);
      manifest = manifest_;
    }
    // The blank after the path is part of the match, so longer paths fall through to the 404.
    if (request->request_line.starts_with("GET /v1/releases/stable ")) {
      peer.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(manifest.size()) + "\r\n\r\n" + manifest);
    } else if (request->request_line.starts_with("GET /pkg/pelmora ")) {
      ++package_requests_;
      const std::string& p = offer_.package;
      // The length announced is that of the whole package even when less is sent. That mismatch is
      // what lets the updater notice a cut download.
      peer.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(p.size()) + "\r\n\r\n" +
                p.substr(0, offer_.served ? offer_.served : p.size()));
    } else {
      peer.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
    // Ends the TLS session properly, so a shortened package looks like a normal end and has to be
    // caught by its length.
    peer.close_notify();
  }

  // A plain HTTP server meets a TLS greeting with a 400, as real ones do.
  static void answer_plain(ServerPeer& peer) {
    peer.send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }

  Offer offer_;
  std::mutex mutex_;
  std::string manifest_;
  std::atomic<int> package_requests_{0};
  // Declared last on purpose: the handler uses the members above, so they must exist before the
  // server starts and outlive it when the host is destroyed.
  LoopbackServer server_;
};

std::string manifest_for(const Offer& offer, const SigningKey& key, const std::string& package_url) {
  Json m = Json::object();
  m["version"] = offer.version;
  m["notes"] = "Faster desk";
  m["pub_date"] = "2026-12-01T00:00:00Z";
  m["url"] = offer.url.empty() ? package_url : offer.url;
  // The default signature covers the offer's own version and package, so changing either one still
  // gives a validly signed release. A test that wants a bad signature has to set one.
  m["signature"] = offer.signature.empty() ? key.sign_release(offer.version, offer.package) : offer.signature;
  return m.dump();
}

// Every file under a folder with its bytes: "nothing changed on disk" compares two of these.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  // A missing folder counts as empty, so a snapshot can be taken before anything was created.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[entry.path().string()] = read_file_bytes(entry.path());
  }
  return files;
}

// Sets up an app whose data folder already holds an installed program, with the test CA accepted
// and a fresh key. Tests call point_at for each host, then run the commands.
class UpdateFlow : public ::testing::Test {
 protected:
  UpdateFlow() : cert_(testing::test_ca("trusted").ca_file), fake_(dir_.path()) {
    // An older copy is already installed: a refused update must leave it as it is.
    fs::create_directories(dir_.path() / "data" / "program");
    write_file_atomic(dir_.path() / "data" / "program" / "pelmora", program_reporting("1.1.22"), 0755);
  }
  // The override is global to the process, so it is cleared to keep it from reaching later tests.
  ~UpdateFlow() override { set_updater_for_tests({}, ""); }

  void point_at(const UpdateHost& host, const std::string& public_key) {
    set_updater_for_tests({"127.0.0.1", host.port(), public_key}, kRunning);
  }

  // check → download → install, as the page runs them; the failure's text, or "".
  std::string run_update(const std::string& version) {
    // The three commands depend on each other: install takes what download has verified, and
    // neither runs when the check finds nothing. "nothing newer" is this helper's own marker,
    // which keeps that outcome apart from success and from an error.
    try {
      Json offered = update_check(fake_.app);
      if (offered.is_null()) return "nothing newer";
      update_download(fake_.app, version);
      update_install(fake_.app, version);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  std::string reported_by(const fs::path& program) {
    const fs::path out = dir_.path() / "reported";
    pid_t pid = update::start_program(program, {out.string()});
    int status = 0;
    // Waiting collects the child and makes sure the program has finished writing before its file
    // is read.
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return read_file_bytes(out);
  }

  TempDir dir_;
  ScopedCertFile cert_;
  FakeApp fake_;
  SigningKey key_;
};

TEST_F(UpdateFlow, GoodPackageInstallsAndTheRelaunchedCopyReportsTheNewVersion) {
  Offer offer;
  UpdateHost host(offer);
  host.set_manifest(manifest_for(offer, key_, host.package_url()));
  point_at(host, key_.public_key());

  Json offered = update_check(fake_.app);
  ASSERT_TRUE(offered.is_object()) << offered.dump();
  EXPECT_EQ(offered["version"], "1.2.0");
  EXPECT_EQ(offered["currentVersion"], kRunning);
  EXPECT_EQ(offered["notes"], "Faster desk");
  update_download(fake_.app, "1.2.0");
  Json installed = update_install(fake_.app, "1.2.0");

  const fs::path program = dir_.path() / "data" / "program" / "pelmora";
  EXPECT_EQ(installed, program.string());
  // The installed file must be the package byte for byte, and executable, or the relaunch could
  // not start it.
  EXPECT_EQ(read_file_bytes(program), offer.package);
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(fake_.shell.relaunch_program, program);
  // The fake shell just records what would be relaunched, so the test starts that program itself.
  EXPECT_EQ(reported_by(fake_.shell.relaunch_program), "1.2.0");

  // The download told its progress: started with the length, chunks adding up, finished.
  std::vector<Json> events;
  for (const auto& e : fake_.shell.events()) {
    if (e.event == "update-download") events.push_back(e.payload);
  }
  // At least a start, one chunk and an end; the number of chunks depends on how the bytes arrive.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front()["event"], "started");
  EXPECT_EQ(events.front()["contentLength"], offer.package.size());
  EXPECT_EQ(events.back()["event"], "finished");
  std::size_t sum = 0;
  // Skips the first and last event. Writing i + 1 < size avoids subtracting from an unsigned size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "progress");
    sum += events[i]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(sum, offer.package.size());
}

TEST_F(UpdateFlow, RefusalsLeaveTheInstalledCopyAsItWas) {
  SigningKey stranger;
  // One refused offer: the refusal is a piece of the expected message, and fetches_package says
  // whether the fault shows before or after the package is downloaded.
  struct Case {
    const char* name;
    Offer offer;
    std::string refusal;
    bool fetches_package;
  };
  std::vector<Case> cases;
  {
    Offer o;
    // A well-formed signature for the right version and bytes, but from a key the updater does not
    // hold.
    o.signature = stranger.sign_release(o.version, o.package);
    cases.push_back({"bad signature", o, "update refused: the package signature does not match", true});
  }
  {
    // An older release, signed in its time, offered as a newer one.
    Offer o;
    o.version = "9.9.9";
    o.package = program_reporting("1.1.0");
    // The signature is genuine for 1.1.0. It fails because the version is part of the signed text
    // and the manifest claims 9.9.9.
    o.signature = key_.sign_release("1.1.0", o.package);
    cases.push_back({"old release offered as newer", o,
                     "update refused: the package signature does not match the built-in public key for version 9.9.9",
                     true});
  }
  {
    // A signature over the bytes alone vouches for no version.
    Offer o;
    o.signature = key_.sign(o.package);
    cases.push_back({"bytes alone signed", o, "update refused: the package signature does not match", true});
  }
  {
    Offer o;
    // Half the bytes arrive under the full Content-Length. The signature covers the whole package,
    // so it is the length check that must refuse.
    o.served = o.package.size() / 2;
    cases.push_back({"truncated download", o, "network: the download ended early, after", true});
  }
  {
    Offer o;
    o.url = "http://127.0.0.1:1/pkg/pelmora";
    // No fetch expected: the address comes from the manifest and is refused before any request for
    // the package.
    cases.push_back({"plain http", o, "update refused: the release address is not https", false});
  }
  {
    Offer o;
    o.url = "https://localhost:1/pkg/pelmora";
    cases.push_back({"wrong host", o, "not from the update host 127.0.0.1", false});
  }
  const fs::path data = dir_.path() / "data";
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, so a change is blamed on the case that made it.
    const auto before = snapshot(data);
    UpdateHost host(c.offer);
    std::string manifest = manifest_for(c.offer, key_, host.package_url());
    // The two host cases name a port only once the host has one.
    if (c.offer.url.find(":1/") != std::string::npos) {
      Json m = Json::parse(manifest);
      std::string url = m["url"];
      m["url"] = url.replace(url.find(":1/"), 3, ":" + std::to_string(host.port()) + "/");
      manifest = m.dump();
    }
    host.set_manifest(manifest);
    point_at(host, key_.public_key());
    const std::string refusal = run_update(c.offer.version);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    // Tells a refusal of the address, with no request, from a refusal of the package, with exactly
    // one.
    EXPECT_EQ(host.package_requests(), c.fetches_package ? 1 : 0);
    EXPECT_EQ(snapshot(data), before);
    EXPECT_TRUE(fake_.shell.relaunch_program.empty());
    // Nothing verified is left behind to install.
    EXPECT_THROW(update_install(fake_.app, c.offer.version), std::exception);
  }
}

TEST_F(UpdateFlow, AVersionThatIsNotNewerIsNeitherOfferedNorFetched) {
  const auto before = snapshot(dir_.path() / "data");
  // The same version, the same with a prefix, an older one and a pre-release of the running one.
  for (const char* version : {"1.1.22", "v1.1.22", "1.1.21", "1.1.22-beta"}) {
    Offer offer;
    offer.version = version;
    UpdateHost host(offer);
    // The release is signed correctly for its version, so nothing but the version can be the
    // reason to turn it down.
    host.set_manifest(manifest_for(offer, key_, host.package_url()));
    point_at(host, key_.public_key());
    EXPECT_EQ(run_update(version), "nothing newer") << version;
    // Even named directly, the engine will not fetch it.
    update::Release r{version, "", "", host.package_url(), key_.sign_release(version, offer.package)};
    try {
      // Calls the engine directly, past the check that the commands make first. The empty callback
      // ignores progress.
      update::download_release({"127.0.0.1", host.port(), key_.public_key()}, r, kRunning, [](const auto&) {});
      ADD_FAILURE() << version << " was fetched";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("is not newer than the running 1.1.22"), std::string::npos) << e.what();
    }
    // Covers both attempts: the version is judged before the package is asked for.
    EXPECT_EQ(host.package_requests(), 0);
  }
  EXPECT_EQ(snapshot(dir_.path() / "data"), before);
}

TEST_F(UpdateFlow, AHostSpeakingPlainHttpOrNoKeyIsRefused) {
  Offer offer;
  // Answers in plain HTTP although the manifest and the updater both expect https.
  UpdateHost plain(offer, /*tls=*/false);
  plain.set_manifest(manifest_for(offer, key_, plain.package_url()));
  point_at(plain, key_.public_key());
  const std::string refusal = run_update("1.2.0");
  // The TLS greeting meets a plain answer: the session never starts and nothing is read.
  EXPECT_EQ(refusal.rfind("network: could not talk to the update host", 0), 0u) << refusal;
  // OpenSSL's wording for bytes that do not start like a TLS record, here the beginning of the
  // HTTP status line.
  EXPECT_NE(refusal.find("wrong version number"), std::string::npos) << refusal;

  UpdateHost host(offer);
  host.set_manifest(manifest_for(offer, key_, host.package_url()));
  point_at(host, "");
  EXPECT_EQ(run_update("1.2.0"), "updates are not configured in this build: it carries no key to check packages with");
  // The missing key is noticed before anything is sent, so the host sees no connection at all.
  EXPECT_EQ(host.connections(), 0);
}

TEST_F(UpdateFlow, AHostWhoseCertificateIsNotTrustedIsRefused) {
  Offer offer;
  UpdateHost host(offer);
  host.set_manifest(manifest_for(offer, key_, host.package_url()));
  point_at(host, key_.public_key());
  // Replaces the fixture's CA file for this test. The host keeps its certificate from the
  // "trusted" CA, which the foreign one cannot vouch for.
  ScopedCertFile foreign(testing::test_ca("foreign").ca_file);
  EXPECT_EQ(run_update("1.2.0"), "network: the update host's certificate or TLS session was not accepted");
  EXPECT_EQ(host.package_requests(), 0);
}

TEST_F(UpdateFlow, AMissingManifestIsAnEndpointFault) {
  Offer offer;
  UpdateHost host(offer);
  // Sent with status 200, so the refusal must come from reading the body and not from the HTTP
  // status.
  host.set_manifest("<html>oops</html>");
  point_at(host, key_.public_key());
  EXPECT_NE(run_update("1.2.0").find("the release manifest is not a JSON object"), std::string::npos);
}

}  // namespace
}  // namespace pelmora
