/*
 * Checks how a page request is matched to a row of a fixed table, which media type and script
 * policy go with the files, and what is refused: data that does not decompress, and HTML that
 * carries script of its own. The lookup and policy tests share one constant table, whose row order
 * and repeated hash are part of what they expect, so a changed row can break both. The remaining
 * tests bring their own input.
 */
#include "page/page_files.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "page/page_scan.h"

namespace pelmora {
namespace {

// Lookups never look inside the data, so plain bytes stand in for Brotli here.
constexpr PageFile kTable[] = {
    {"/index.html", "i", ""},
    {"/about.html", "a", ""},
    {"/guide/index.html", "g", ""},
    {"/assets/z-main.js", "m", "'sha256-zzz='"},
    {"/assets/a-chunk.js", "c", "'sha256-aaa='"},
    {"/assets/dup.js", "d", "'sha256-aaa='"},
    {"/assets/x y.css", "s", ""},
};

TEST(PageLookup, FollowsTheFallbackOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"index.html?surface=notify", "/index.html"},
      {"/index.html?letter=abc#top", "/index.html"},
      {"/about", "/about.html"},
      {"/about.html", "/about.html"},
      {"/guide", "/guide/index.html"},
      {"/assets/z-main.js", "/assets/z-main.js"},
      {"/assets/x%20y.css", "/assets/x y.css"},
      {"/no/such/route", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/ABOUT", "/index.html"},  // exact, case-sensitive
  };
  for (const auto& [request, served] : cases) {
    // The loop asserts rather than expects here, because the next check dereferences the result.
    const PageFile* f = resolve_page_request(kTable, request);
    ASSERT_NE(f, nullptr) << request;
    EXPECT_EQ(f->path, served) << request;
  }
  // With no "/index.html" row the last fallback has nothing to serve, and the result is null.
  const PageFile no_entry[] = {{"/about.html", "a", ""}};
  EXPECT_EQ(resolve_page_request(no_entry, "/nothing"), nullptr);
  // The exact lookup does not repair its argument: the resolver adds the missing slash to
  // "index.html?surface=notify", this one does not.
  EXPECT_EQ(find_page_file(kTable, "index.html"), nullptr);  // table paths begin with "/"
}

TEST(PageLookup, MimeTypes) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/a/b.js", "text/javascript"},
      {"/s.css", "text/css"},
      {"/sun.svg", "image/svg+xml"},
      {"/stamp.png", "image/png"},
      {"/f.woff2", "font/woff2"},
      {"/data.bin", "application/octet-stream"},
  };
  for (const auto& [path, mime] : cases) EXPECT_EQ(page_mime_type(path), mime) << path;
}

TEST(PagePolicy, AddsScriptSourcesOnceInAscendingOrder) {
  // The table gives zzz before aaa, and aaa twice; the policy must name aaa once and first. Rows
  // with an empty hash add nothing.
  const std::string policy = content_security_policy(kTable);
  EXPECT_EQ(policy, config::content_security_policy() + "; script-src 'self' 'sha256-aaa=' 'sha256-zzz='");
  // Browsers ignore a repeated directive, so a script-src in the base policy would make the
  // appended one useless.
  EXPECT_EQ(config::content_security_policy().find("script-src"), std::string::npos);
}

TEST(PageFiles, DamagedStreamIsAnError) {
  const PageFile broken{"/x.js", "not brotli at all", ""};
  EXPECT_THROW(decompress_page_file(broken), std::runtime_error);
  const PageFile cut{"/x.js", std::string_view("\x1b\x03", 2), ""};
  EXPECT_THROW(decompress_page_file(cut), std::runtime_error);
}

TEST(InlineScript, FindsWhatThePolicyWouldBlock) {
  struct Case {
    const char* html;
    bool refused;
    std::size_t line;
  };
  const Case cases[] = {
      {"<script type=\"module\" src=\"./assets/main.js\"></script>", false, 0},
      {"<SCRIPT SRC='a.js'>\n</SCRIPT>", false, 0},
      {"<link rel=\"modulepreload\" href=\"./a.js\"><div id=\"root\"></div>", false, 0},
      {"<!-- <script>alert(1)</script> -->", false, 0},
      {"<style>a::after { content: '<script>'; }</style>", false, 0},
      {"<p>one</p>\n<script>boot()</script>", true, 2},
      {"<script></script>", true, 1},  // no src: nothing to load, refused all the same
      {"<script type=\"importmap\">{}</script>", true, 1},
      {"<script src=\"a.js\">alert(1)</script>", true, 1},
      {"<body\nonload=\"boot()\">", true, 1},
      {"<img src=x OnError=alert(1)>", true, 1},
      {"<a href=\" JavaScript:alert(1)\">x</a>", true, 1},
      {"<a href=\"https://example.org/onload\">onclick</a>", false, 0},
  };
  for (const Case& c : cases) {
    const auto found = find_inline_script(c.html);
    EXPECT_EQ(found.has_value(), c.refused) << c.html;
    // Skips the line check when nothing was found; a wrong verdict has already been reported
    // above.
    if (found && c.refused) {
      EXPECT_EQ(found->line, c.line) << c.html;
    }
  }
}

}  // namespace
}  // namespace pelmora
