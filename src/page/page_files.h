#pragma once
// The page files compiled into the program (Brotli streams with their script hashes),
// how a request path of our origin is answered from them, and the policy sent with
// every HTML page. The table comes from the build's packer (tools/pack_page); the
// functions take it as a parameter so tests can hand in a small one.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

struct PageFile {
  std::string_view path;         // from the page root: "/index.html", "/assets/main-3f2a.js"
  std::string_view brotli;       // the file's bytes as one complete Brotli stream
  std::string_view script_hash;  // "'sha256-<base64>'" of the unpacked bytes for scripts, else empty
};

// Defined by the generated source of the packed page.
std::span<const PageFile> embedded_page_files();

const PageFile* find_page_file(std::span<const PageFile> files, std::string_view path);

// The file that answers a request: the path without query or fragment and without its
// leading "/" ("" means "index.html"), then that path + ".html", + "/index.html", and at
// last "index.html" itself, so unknown routes get the entry page. Nothing only when the
// table has no entry page.
const PageFile* resolve_page_request(std::span<const PageFile> files, std::string_view request_path);

// "text/html", "text/javascript", "text/css", "image/svg+xml", "image/png", "font/woff2"...
std::string_view page_mime_type(std::string_view path);

// Throws std::runtime_error when the stream is damaged.
std::string decompress_page_file(const PageFile& file);

// The configured policy with "script-src 'self'" and the scripts' hashes, ascending.
std::string content_security_policy(std::span<const PageFile> files);

struct ServedPage {
  const PageFile* file;
  std::string_view mime;
  std::string body;  // unpacked
  std::string csp;   // only for HTML files, else empty
};
std::optional<ServedPage> serve_page(std::span<const PageFile> files, std::string_view request_path);

}  // namespace pelmora
