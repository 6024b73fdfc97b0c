/*
 * Answers page requests from a table of Brotli-packed files handed in by the caller. serve_page
 * runs the whole path: it resolves the request to a table entry, picks the MIME type from the
 * entry's path, unpacks the body and, for HTML alone, adds the policy. Nothing is cached, so each
 * request unpacks its file again. The returned PageFile pointers lead into the caller's table,
 * which must outlive them.
 */
#include "page/page_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

#include "config/app_config.h"

namespace pelmora {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Request paths come URL-encoded; a broken escape stays as written.
std::string percent_decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must exist, so a "%2" that ends the text is copied as it stands. Decoding
    // happens once: "%2541" becomes "%41", not "A".
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

const PageFile* find_page_file(std::span<const PageFile> files, std::string_view path) {
  for (const PageFile& f : files) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

const PageFile* resolve_page_request(std::span<const PageFile> files, std::string_view request_path) {
  // Cut before decoding, so an encoded "%3F" stays part of the path instead of starting a query.
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  std::string path = percent_decoded(request_path);
  // For a path of slashes only, or an empty one, the search gives npos; min turns that into the
  // whole length and everything is erased.
  path.erase(0, std::min(path.size(), path.find_first_not_of('/')));
  if (path.empty()) path = "index.html";
  // The first match wins: "about" tries "/about", "/about.html", "/about/index.html", then the
  // entry page. Candidates are only compared with table paths; no file is opened.
  for (const std::string& candidate :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    if (const PageFile* f = find_page_file(files, candidate)) return f;
  }
  return nullptr;
}

std::string_view page_mime_type(std::string_view path) {
  struct Type {
    std::string_view extension, mime;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"},       {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},         {".svg", "image/svg+xml"},  {".png", "image/png"},
      {".woff2", "font/woff2"},     {".woff", "font/woff"},     {".json", "application/json"},
      {".webp", "image/webp"},      {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},     {".txt", "text/plain"},     {".wasm", "application/wasm"},
      {".map", "application/json"},
  };
  // The match is case-sensitive. Each extension includes its dot, so ".js" does not catch "a.json"
  // and the order of the table does not matter.
  for (const Type& t : kTypes) {
    if (path.ends_with(t.extension)) return t.mime;
  }
  return "application/octet-stream";
}

std::string decompress_page_file(const PageFile& file) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) throw std::runtime_error("brotli: out of memory");
  std::string out;
  size_t available_in = file.brotli.size();
  const auto* next_in = reinterpret_cast<const uint8_t*>(file.brotli.data());
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The whole stream is offered at once, so a request for more input means it was cut short; that
  // ends the loop and fails the check below.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t buffer[65536];
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  // Bytes left over after a finished stream count as damage too.
  const bool complete = result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0;
  // Freed before the throw below, because the state is a raw pointer that nothing else releases.
  BrotliDecoderDestroyInstance(state);
  if (!complete) throw std::runtime_error("brotli: damaged page file " + std::string(file.path));
  return out;
}

std::string content_security_policy(std::span<const PageFile> files) {
  std::vector<std::string_view> hashes;
  for (const PageFile& f : files) {
    if (!f.script_hash.empty()) hashes.push_back(f.script_hash);
  }
  // Sorting makes the policy independent of table order, and lets unique, which drops only
  // neighbouring equals, remove the hash shared by identical scripts.
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  std::string policy = config::content_security_policy() + "; script-src 'self'";
  for (std::string_view h : hashes) {
    policy += ' ';
    policy += h;
  }
  return policy;
}

std::optional<ServedPage> serve_page(std::span<const PageFile> files, std::string_view request_path) {
  const PageFile* file = resolve_page_request(files, request_path);
  if (!file) return std::nullopt;
  ServedPage page{file, page_mime_type(file->path), decompress_page_file(*file), {}};
  if (page.mime == "text/html") page.csp = content_security_policy(files);
  return page;
}

}  // namespace pelmora
