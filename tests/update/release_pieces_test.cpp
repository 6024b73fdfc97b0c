/*
 * Checks the parts of the updater one by one, without a network: comparing versions, parsing and
 * restricting addresses, reading the manifest and verifying signatures. Bad addresses, manifests
 * and keys are refused by throwing, and the tests look for a telling piece of the message. A
 * signature that does not fit is a plain false instead. Key pairs are made fresh for each test, so
 * no fixed key is needed.
 */
#include <gtest/gtest.h>

#include "update/manifest.h"
#include "update/release_source.h"
#include "update/signature.h"
#include "update/signing_key.h"
#include "update/update_error.h"
#include "update/version.h"

namespace pelmora::update {
namespace {

// Runs the callable and gives back the refusal's text. Other exception types pass through and fail
// the test.
std::string refusal(auto&& run) {
  try {
    run();
  } catch (const UpdateError& e) {
    return e.what();
  }
  return "no refusal";
}

TEST(UpdateVersion, NewerTable) {
  struct Case {
    const char* candidate;
    const char* running;
    bool newer;
  };
  for (const Case& c :
       {Case{"1.2", "1.1.22", true}, Case{"1.1.22.1", "1.1.22", true}, Case{"v1.1.22", "1.1.22", false},
        Case{"1.1.22-beta", "1.1.22", false}, Case{"1.1.21", "1.1.22", false}, Case{"junk", "1.1.22", false},
        Case{"1.0", "junk", true}, Case{"1.+2", "1", false}, Case{"99999999999999999999999", "1", false}}) {
    EXPECT_EQ(is_newer_version(c.candidate, c.running), c.newer) << c.candidate << " vs " << c.running;
  }
}

TEST(UpdateSource, OnlyHttpsOnTheUpdateHost) {
  const ReleaseSource source{"127.0.0.1", 8443, ""};
  HttpsUrl ok = parse_https_url("https://127.0.0.1:8443/pkg/pelmora-1.2.0");
  EXPECT_EQ(ok.host, "127.0.0.1");
  EXPECT_EQ(ok.port, 8443);
  EXPECT_EQ(ok.target, "/pkg/pelmora-1.2.0");
  EXPECT_NO_THROW(require_release_host(ok, source));

  struct Case {
    const char* url;
    const char* refusal;
  };
  for (const Case& c :
       {Case{"http://127.0.0.1:8443/pkg", "is not https"}, Case{"HTTPS://127.0.0.1:8443/pkg", "is not https"},
        Case{"https://user@127.0.0.1:8443/pkg", "no plain host"}, Case{"https://127.0.0.1:0/pkg", "bad port"},
        Case{"https://127.0.0.1:8443/a b", "blank or control"}}) {
    EXPECT_NE(refusal([&] { parse_https_url(c.url); }).find(c.refusal), std::string::npos) << c.url;
  }
  for (const char* other : {"https://localhost:8443/pkg", "https://127.0.0.1/pkg", "https://127.0.0.2:8443/pkg"}) {
    EXPECT_NE(refusal([&] { require_release_host(parse_https_url(other), source); }).find("not from the update host"),
              std::string::npos)
        << other;
  }
}

TEST(UpdateManifest, ReadsTheFieldsAndRefusesOtherShapes) {
  Release r = parse_manifest(
      R"({"version":"1.2.0","notes":"  Faster desk\n","pub_date":"2026-12-01","url":"https://h/p","signature":"c2ln"})");
  EXPECT_EQ(r.version, "1.2.0");
  // The blanks and the line end around the notes are trimmed.
  EXPECT_EQ(r.notes, "Faster desk");
  EXPECT_EQ(r.date, "2026-12-01");
  // In order: no JSON at all, JSON that is no object, a missing signature, and a version that is a
  // number.
  for (const char* bad : {"<html>", "[]", R"({"version":"1.2.0","url":"https://h/p"})",
                          R"({"version":2,"url":"https://h/p","signature":"x"})"}) {
    EXPECT_NE(refusal([&] { parse_manifest(bad); }).find("manifest"), std::string::npos) << bad;
  }
}

TEST(UpdateSignature, MatchesOnlyTheExactBytesUnderTheKey) {
  testing::SigningKey key, other;
  const std::string package = "#!/bin/sh\necho 1.2.0\n";
  const std::string sig = key.sign(package);
  EXPECT_TRUE(signature_matches(key.public_key(), package, sig));
  EXPECT_FALSE(signature_matches(key.public_key(), package + " ", sig));
  EXPECT_FALSE(signature_matches(key.public_key(), package.substr(0, package.size() - 1), sig));
  EXPECT_FALSE(signature_matches(other.public_key(), package, sig));
  // A signature that cannot be decoded counts as a mismatch, while an unusable key throws, since
  // that is a fault of the setup and not of the package.
  EXPECT_FALSE(signature_matches(key.public_key(), package, "not base64"));
  EXPECT_NE(refusal([&] { signature_matches("", package, sig); }).find("not configured"), std::string::npos);
  // Eight base64 characters with one padding sign hold five bytes; an Ed25519 public key has 32.
  EXPECT_NE(refusal([&] { signature_matches("c2hvcnQ=", package, sig); }).find("not an Ed25519 key"),
            std::string::npos);
}

TEST(UpdateSignature, AReleaseSignatureVouchesForItsVersionAndItsBytes) {
  testing::SigningKey key;
  const std::string package = "#!/bin/sh\necho 1.2.0\n";
  // Pins the signed text byte for byte, with the well-known SHA-256 of no bytes as digest. Any
  // change here would make existing release signatures stop matching.
  EXPECT_EQ(release_statement("1.2.0", ""),
            "pelmora-release\nversion 1.2.0\n"
            "sha256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
  const std::string sig = key.sign_release("1.2.0", package);
  EXPECT_TRUE(release_signature_matches(key.public_key(), "1.2.0", package, sig));
  struct Case {
    const char* version;
    std::string bytes;
  };
  // Each case changes the version or the bytes and keeps the signature. The version is compared as
  // text, so a trailing blank or the shorter "1.2" already breaks it.
  for (const Case& c : {Case{"9.9.9", package}, Case{"1.2.0 ", package}, Case{"1.2", package},
                        Case{"1.2.0", package + "\n"}, Case{"", package}}) {
    EXPECT_FALSE(release_signature_matches(key.public_key(), c.version, c.bytes, sig)) << c.version;
  }
  // A signature over the bytes alone is no release signature.
  EXPECT_FALSE(release_signature_matches(key.public_key(), "1.2.0", package, key.sign(package)));
}

}  // namespace
}  // namespace pelmora::update
