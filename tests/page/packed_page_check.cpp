// The packer end to end: the fixture page, packed at build time into a C++ table,
// must come back byte for byte, with the right types, hashes and policy.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "page/page_files.h"
#include "support/base64.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk. An empty file gives an empty string, and so
// does one that cannot be opened.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Encodes the 32 raw digest bytes, not their hex form, which gives 44 characters.
std::string sha256_base64(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return base64::encode(std::string_view(reinterpret_cast<char*>(digest), length));
}

TEST(PackedPage, EveryBuiltFileComesBackByteForByte) {
  const fs::path dist = PELMORA_FIXTURE_DIST;
  std::size_t on_disk = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++on_disk;
    // The table's keys start with a slash and use forward slashes on every platform, as request
    // paths do.
    const std::string path = "/" + entry.path().lexically_relative(dist).generic_string();
    const PageFile* file = find_page_file(embedded_page_files(), path);
    ASSERT_NE(file, nullptr) << path;
    const std::string original = read_file(entry.path());
    EXPECT_EQ(decompress_page_file(*file), original) << path;
    const bool script = entry.path().extension() == ".js";
    // The hash is taken over the unpacked script, and files of other types must carry none.
    EXPECT_EQ(file->script_hash, script ? "'sha256-" + sha256_base64(original) + "'" : "") << path;
    if (script) {
      // 8 characters of "'sha256-", 44 of base64 and the closing quote.
      EXPECT_EQ(file->script_hash.size(), 53u);
    }
  }
  // Every file on disk was found above, so equal counts also rule out table entries with no file
  // behind them.
  EXPECT_EQ(embedded_page_files().size(), on_disk);
}

TEST(PackedPage, RequestsAreAnsweredWithTypeAndPolicy) {
  struct Case {
    const char* request;
    const char* served;
    const char* mime;
  };
  // The query is dropped and a missing first slash is supplied. "/settings" finds its .html file
  // and "/docs" the index of its folder, while "/mail/inbox/42", which matches neither, gets the
  // main page.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"index.html?surface=notify", "/index.html", "text/html"},
      {"/mail/inbox/42", "/index.html", "text/html"},
      {"/settings", "/settings.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/assets/main-Ab12.js", "/assets/main-Ab12.js", "text/javascript"},
      {"/assets/style-Ef56.css", "/assets/style-Ef56.css", "text/css"},
      {"/assets/sun.svg", "/assets/sun.svg", "image/svg+xml"},
      {"/assets/stamp.png", "/assets/stamp.png", "image/png"},
      {"/assets/geist-latin.woff2", "/assets/geist-latin.woff2", "font/woff2"},
  };
  const std::string policy = content_security_policy(embedded_page_files());
  for (const Case& c : cases) {
    auto page = serve_page(embedded_page_files(), c.request);
    ASSERT_TRUE(page) << c.request;
    EXPECT_EQ(page->file->path, c.served) << c.request;
    EXPECT_EQ(page->mime, c.mime) << c.request;
    // The policy goes only with HTML pages; the others must come with an empty one.
    EXPECT_EQ(page->csp, std::string(c.mime) == "text/html" ? policy : "") << c.request;
  }
  // Both scripts are admitted, in ascending order, after 'self'.
  const std::string main_hash(find_page_file(embedded_page_files(), "/assets/main-Ab12.js")->script_hash);
  const std::string chunk_hash(find_page_file(embedded_page_files(), "/assets/chunk-Cd34.js")->script_hash);
  // Sorting here keeps the check independent of which script happens to have the smaller hash once
  // the fixture changes.
  const std::string first = std::min(main_hash, chunk_hash), second = std::max(main_hash, chunk_hash);
  // The text is searched as one run, so the two hashes must directly follow 'self' with nothing in
  // between.
  EXPECT_NE(policy.find("; script-src 'self' " + first + " " + second), std::string::npos) << policy;
}

}  // namespace
}  // namespace pelmora
