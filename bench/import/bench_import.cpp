// Import and export throughput. One mode per process, so the run script can read each
// mode's peak memory on its own:
//   bench_import gen FILE MIB     writes a generated mbox of about MIB MiB
//   bench_import import FILE      our import of an mbox or PST file (read, parse, JSON text), as the
//                                 command runs it in the program: the answer handed on in pieces,
//                                 each dropped once counted (the page takes them); a PST is read in
//                                 a child process, whose peak memory is printed apart
//   bench_import whole FILE       the same answer joined into one text, as a caller without the
//                                 shell gets it (and as every import answered before the pieces)
//   bench_import gmime FILE       GMime's bare mbox parse of the same file (the peer)
//   bench_import hash FILE        FNV-1a (64 bits) of the import's answer, untimed, to show that
//                                 two builds answer the same text
//   bench_import export N FILE    mbox export of N generated messages
#include <gmime/gmime.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "files/export_files.h"
#include "import/import.h"
#include "mime/parser.h"
#include "support/base64.h"

using namespace pelmora;
using Steady = std::chrono::steady_clock;

namespace {

double seconds_since(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

std::string words(std::mt19937& rng, std::size_t n) {
  static const char* vocabulary[] = {"hola",    "mensaje", "reunión", "equipo", "informe", "mañana", "From",  "report",
                                     "meeting", "budget",  "año",     "café",   "review",  "draft",  "ñandú", "plan"};
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += vocabulary[rng() % 16];
    out += (i % 12 == 11) ? "\n" : " ";
  }
  return out;
}

std::string wrap76(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\n";
  return out;
}

int generate(const char* path, long mib) {
  std::mt19937 rng(7);
  std::ofstream out(path, std::ios::binary);
  const std::size_t target = static_cast<std::size_t>(mib) << 20;
  std::size_t written = 0, count = 0;
  while (written < target) {
    std::string m = "From ana@example.test Tue Mar 05 09:07:02 2024\n";
    m += "From: Ana <ana" + std::to_string(count) + "@example.test>\nTo: bo@example.test\n";
    m += "Subject: Informe " + std::to_string(count) + "\nDate: Tue, 05 Mar 2024 09:07:02 +0000\n";
    m += "Message-ID: <m" + std::to_string(count) + "@example.test>\nMIME-Version: 1.0\n";
    // Body lines that begin with "From " are quoted, as an mbox writer does.
    std::string text = ">" + words(rng, 200 + rng() % 600);
    if (text.compare(0, 6, ">From ") != 0) text.erase(0, 1);
    for (std::size_t at = text.find("\nFrom "); at != std::string::npos; at = text.find("\nFrom ", at + 2))
      text.insert(at + 1, ">");
    if (count % 3 == 0) {
      std::string blob;
      for (std::size_t k = 0, n = 4000 + rng() % 16000; k < n; ++k) blob += static_cast<char>(rng());
      m += "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain; charset=utf-8\n\n" + text +
           "\n--b\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=\"a.pdf\"\n"
           "Content-Transfer-Encoding: base64\n\n" +
           wrap76(base64::encode(blob)) + "--b--\n";
    } else {
      m += "Content-Type: text/plain; charset=utf-8\n\n" + text + "\n";
    }
    m += "\n";  // the empty line before the next separator
    // Stay within the import's limit when asked for exactly 256 MiB.
    if (written + m.size() > target) break;
    out << m;
    written += m.size();
    ++count;
  }
  std::printf("generated %zu messages, %zu bytes\n", count, written);
  return 0;
}

// The process's resident memory now, from /proc (the peak comes from /usr/bin/time).
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int run_import(const char* path, bool whole) {
  const long start_kib = resident_kib();
  auto start = Steady::now();
  double first_progress = -1;
  std::size_t messages = 0;
  auto progress = [&](const Json& payload) {
    if (first_progress < 0) first_progress = seconds_since(start);
    messages = payload["read"].get<std::size_t>();
  };
  std::size_t reply_bytes = 0, pieces = 0, largest = 0;
  std::string head;  // the answer's first bytes, to tell a problem
  if (whole) {
    JsonText reply = mail::import_paths({path}, progress);
    reply_bytes = reply.text.size();
    pieces = 1;
    largest = reply_bytes;
    head = reply.text.substr(0, 300);
  } else {
    mail::import_paths_in_pieces({path}, progress, {}, [&](std::string&& piece) {
      if (head.empty()) head = piece.substr(0, 300);
      reply_bytes += piece.size();
      largest = std::max(largest, piece.size());
      ++pieces;
    });
  }
  double total = seconds_since(start);
  if (messages == 0) std::printf("nothing imported: %s\n", head.c_str());
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf(
      "%s messages=%zu seconds=%.3f msgs_per_s=%.0f first_progress_s=%.3f reply_bytes=%zu pieces=%zu "
      "largest_piece=%zu start_kib=%ld child_peak_kib=%ld\n",
      whole ? "whole" : "import", messages, total, messages / total, first_progress, reply_bytes, pieces, largest,
      start_kib, children.ru_maxrss);
  return 0;
}

int run_hash(const char* path) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  std::size_t bytes = 0;
  mail::import_paths_in_pieces(
      {path}, [](const Json&) {}, {},
      [&](std::string&& piece) {
        for (unsigned char c : piece) hash = (hash ^ c) * 0x100000001b3ULL;
        bytes += piece.size();
      });
  std::printf("hash reply_fnv1a64=%016llx reply_bytes=%zu\n", static_cast<unsigned long long>(hash), bytes);
  return 0;
}

int run_gmime(const char* path) {
  const long start_kib = resident_kib();
  mail::init_mime();
  auto start = Steady::now();
  GMimeStream* stream = g_mime_stream_file_open(path, "rb", nullptr);
  if (!stream) return 1;
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
  std::size_t n = 0;
  while (!g_mime_parser_eos(parser)) {
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (!message) break;
    ++n;
    g_object_unref(message);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  double total = seconds_since(start);
  std::printf("gmime messages=%zu seconds=%.3f msgs_per_s=%.0f start_kib=%ld\n", n, total, n / total, start_kib);
  return 0;
}

int run_export(long count, const char* path) {
  std::mt19937 rng(11);
  std::vector<mail::ExportMessage> messages;
  for (long i = 0; i < count; ++i) {
    mail::ExportMessage m;
    m.from = {std::string("Ana"), "ana@example.test"};
    m.to = {{std::nullopt, "bo@example.test"}};
    m.subject = "Informe " + std::to_string(i) + " ñandú";
    m.date = "2024-03-05T09:07:02Z";
    m.message_id = "<m" + std::to_string(i) + "@example.test>";
    m.text = words(rng, 200 + rng() % 600);
    messages.push_back(std::move(m));
  }
  std::filesystem::path target(path);
  auto start = Steady::now();
  write_export_file(target.parent_path(), target.stem().string(), "mbox", messages);
  double total = seconds_since(start);
  std::printf("export messages=%ld seconds=%.3f msgs_per_s=%.0f\n", count, total, count / total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "gen" && argc == 4) return generate(argv[2], std::atol(argv[3]));
  if (mode == "import" && argc == 3) return run_import(argv[2], false);
  if (mode == "whole" && argc == 3) return run_import(argv[2], true);
  if (mode == "gmime" && argc == 3) return run_gmime(argv[2]);
  if (mode == "hash" && argc == 3) return run_hash(argv[2]);
  if (mode == "export" && argc == 4) return run_export(std::atol(argv[2]), argv[3]);
  std::fputs("usage: bench_import gen FILE MIB | import FILE | whole FILE | gmime FILE | hash FILE | export N FILE\n",
             stderr);
  return 2;
}
