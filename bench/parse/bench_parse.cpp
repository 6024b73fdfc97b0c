// Throughput of parse_message on 10,000 generated mixed messages, beside GMime's own
// parse of the same bytes in the same run, and of build_message.
#include <gmime/gmime.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "mime/mime_codec.h"
#include "mime/parser.h"
#include "mime/writer.h"

using namespace pelmora::mail;

namespace {

// Base64 lines in mail may be at most 76 characters, so 100 characters come out as a line of 76
// and one of 24. The last line gets its CRLF too, which lets the caller put a boundary straight
// after; empty input gives empty text.
std::string wrap(const std::string& b64) {
  std::string out;
  for (size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + "\r\n";
  return out;
}

std::string paragraph(std::mt19937& rng, size_t words) {
  static const char* vocabulary[] = {"hola",    "mensaje", "reunión", "equipo", "informe", "mañana", "the",   "report",
                                     "meeting", "budget",  "año",     "café",   "review",  "draft",  "ñandú", "plan"};
  std::string out;
  for (size_t i = 0; i < words; ++i) {
    // The 16 must stay equal to the number of words in the array, or the index runs past its end
    // or leaves words unused.
    out += vocabulary[rng() % 16];
    // A line holds twelve words: those at index 11, 23 and so on end in CRLF, the others in a
    // space, so the text always ends in one of the two.
    out += (i % 12 == 11) ? "\r\n" : " ";
  }
  return out;
}

// Leaves the header block open: the caller adds more header lines or the empty line that ends it.
// It takes one number from the generator, so another call anywhere shifts the messages that
// follow.
std::string headers(std::mt19937& rng, int i, const std::string& content_type) {
  std::string h = "From: =?utf-8?q?Ana_G=C3=B3mez?= <ana" + std::to_string(i) + "@example.test>\r\n";
  h += "To: Bo <bo@example.test>, \"Perez, Juan\" <juan@example.test>\r\n";
  h += "Subject: =?utf-8?B?UmV1bmnDs24gZGUgZXF1aXBv?= " + std::to_string(rng() % 1000) + "\r\n";
  h += "Date: Fri, 3 May 2024 09:05:07 -0300\r\n";
  h += "Message-ID: <m" + std::to_string(i) + "@example.test>\r\nMIME-Version: 1.0\r\n";
  h += "Content-Type: " + content_type + "\r\n";
  return h;
}

// The index picks the shape, so five messages in a row hold one of each and 10,000 hold 2,000 of
// each. The generator sets only lengths, words, subject numbers and attachment bytes.
std::string make_message(std::mt19937& rng, int i) {
  std::string text = paragraph(rng, 40 + rng() % 300);
  switch (i % 5) {
    case 0:
      return headers(rng, i, "text/plain; charset=utf-8") + "Content-Transfer-Encoding: 8bit\r\n\r\n" + text;
    case 1:
      // The CRLF in front of the first boundary makes the empty line that ends the headers. The
      // plain text needs one before its closing boundary, while the base64 part already ends in
      // CRLF from wrap.
      return headers(rng, i, "multipart/alternative; boundary=\"a\"") + "\r\n--a\r\nContent-Type: text/plain; " +
             "charset=utf-8\r\n\r\n" + text + "\r\n--a\r\nContent-Type: text/html; charset=utf-8\r\n" +
             "Content-Transfer-Encoding: base64\r\n\r\n" + wrap(base64_encode("<p>" + text + "</p>")) + "--a--\r\n";
    case 2: {
      std::string blob;
      // The size, 2,000 to 31,999 bytes, is drawn once at the start of the loop; drawing it in the
      // condition would change it at every step.
      for (size_t k = 0, n = 2000 + rng() % 30000; k < n; ++k) blob += static_cast<char>(rng());
      return headers(rng, i, "multipart/mixed; boundary=\"m\"") + "\r\n--m\r\nContent-Type: text/plain\r\n\r\n" + text +
             "\r\n--m\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; " +
             "filename*=utf-8''inf%C3%B3rme.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             wrap(base64_encode(blob)) + "--m--\r\n";
    }
    case 3:
      // =E9 and =E1 are é and á in iso-8859-1, so this shape needs both transfer decoding and
      // charset conversion.
      return headers(rng, i, "text/plain; charset=iso-8859-1") +
             "Content-Transfer-Encoding: quoted-printable\r\n\r\nCaf=E9 y m=E1s caf=E9.\r\n" + text;
    default:
      // A whole message sits inside the second part, with its own headers and empty line. Its
      // first body byte, 0x80, is the euro sign in windows-1252 and is not valid UTF-8 on its own.
      return headers(rng, i, "multipart/mixed; boundary=\"n\"") + "\r\n--n\r\nContent-Type: text/plain\r\n\r\n" + text +
             "\r\n--n\r\nContent-Type: message/rfc822\r\n\r\n" +
             headers(rng, i + 1, "text/plain; charset=windows-1252") + "\r\n\x80 inner " + text + "\r\n--n--\r\n";
  }
}

template <typename F>
double seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, double secs, size_t bytes, size_t count) {
  // Megabytes are decimal: 50,000,000 bytes in 0.5 s print as 100.0 MB/s.
  std::printf("%-26s %8.1f MB/s %10.0f messages/s  (%.3f s)\n", what, bytes / secs / 1e6, count / secs, secs);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  init_mime();
  // The fixed seed gives one build the same corpus on every run, so its figures can be compared.
  std::mt19937 rng(42);
  std::vector<std::string> corpus;
  size_t total = 0;
  for (int i = 0; i < count; ++i) {
    corpus.push_back(make_message(rng, i));
    total += corpus.back().size();
  }
  std::printf("corpus: %d messages, %.1f MB\n", count, total / 1e6);

  // Both timed loops add to this and the exit status depends on it, so the compiler can't drop the
  // parsing as unused work.
  size_t sink = 0;
  double gmime = seconds([&] {
    for (const auto& bytes : corpus) {
      GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
      GMimeParser* parser = g_mime_parser_new_with_stream(stream);
      GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
      sink += message != nullptr;
      // The parser returns null when it can't build a message, and unref must not be given null.
      // Freeing is timed here as it is for parse_message, whose result is destroyed within its own
      // loop.
      if (message) g_object_unref(message);
      g_object_unref(parser);
      g_object_unref(stream);
    }
  });
  double ours = seconds([&] {
    for (const auto& bytes : corpus) sink += parse_message(bytes).subject.size();
  });
  report("GMime bare parse", gmime, total, corpus.size());
  report("parse_message", ours, total, corpus.size());
  // Below 1 parse_message is the faster; 1.50 means it took half as long again as GMime.
  std::printf("parse_message / GMime time ratio: %.2f\n", ours / gmime);

  std::vector<ExportMessage> outgoing;
  std::mt19937 rng2(7);
  for (int i = 0; i < count; ++i) {
    ExportMessage m;
    m.from = {std::string("Ana Gómez"), "ana@example.test"};
    m.to = {{std::string("Perez, Juan"), "juan@example.test"}};
    m.subject = "Reunión " + std::to_string(i);
    m.date = "2024-05-03T09:05:07-03:00";
    m.text = paragraph(rng2, 40 + rng2() % 300);
    if (i % 2) m.html = "<p>" + *m.text + "</p>";
    // Letters 2, 7, 12 and so on carry an attachment; 7 is odd as well, so it has text, HTML and a
    // file. The base64 is made here, outside the timed part.
    if (i % 5 == 2) {
      std::string blob(2000 + rng2() % 30000, 'x');
      m.attachments.push_back({"informe.pdf", "application/pdf", base64_encode(blob), std::nullopt});
    }
    outgoing.push_back(std::move(m));
  }
  size_t written = 0;
  double writer = seconds([&] {
    for (const auto& m : outgoing) written += build_message(m).size();
  });
  report("build_message", writer, written, outgoing.size());
  return sink == 0 ? 1 : 0;
}
