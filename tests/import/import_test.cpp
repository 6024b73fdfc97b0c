// mbox and EML import: splitting, quoting, raw bytes, problems, progress, round trip.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/export.h"
#include "commands/mail_import.h"
#include "fakes/fake_app.h"
#include "files/export_files.h"
#include "import/import.h"
#include "import/import_mbox.h"
#include "import/pst_import.h"
#include "support/base64.h"

namespace pelmora::mail {
namespace {

namespace fs = std::filesystem;

// A minimal message with LF line ends. The extra headers must bring their own final newline, or
// the blank line that closes the header block would be lost. The body goes in as given, so a
// caller building an mbox has to quote its "From " lines.
std::string simple(const std::string& subject, const std::string& body, const std::string& extra = "") {
  return "From: Ana <ana@example.com>\nTo: bea@example.com\nSubject: " + subject +
         "\nDate: Tue, 05 Mar 2024 09:07:02 +0000\n" + extra + "\n" + body;
}

// Binary mode keeps the line ends as given, which the byte offsets and sizes in these tests depend
// on. An existing file is replaced, and the stream closes on return, so the importer reads
// complete contents.
void write(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

struct Progress {
  std::vector<std::pair<std::size_t, std::optional<std::size_t>>> events;
  // The callback holds a pointer to this object, which must stay in place and alive while the
  // import runs.
  ProgressFn fn() {
    return [this](std::size_t read, std::optional<std::size_t> total) { events.emplace_back(read, total); };
  }
};

TEST(SplitMbox, FromLinesQuotingAndPreamble) {
  // Three separators and a preamble give three parts, not four: nothing lies between the "b" and
  // "c" lines, so that message is dropped. Each quoted line loses one ">", and a bare "From"
  // without a space after it is body text.
  std::string file =
      "preambulo\n"
      "From a@x Tue Mar 05 09:07:02 2024\n"
      "uno\n"
      ">From here\n"
      ">>From here\n"
      "From b@x Tue Mar 05 09:07:02 2024\r\n"
      "From c@x Tue Mar 05 09:07:02 2024\n"
      "dos\r\n"
      "From\n"
      "ultima sin LF";
  std::vector<std::string> parts = split_mbox(file);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "preambulo\n");
  EXPECT_EQ(parts[1], "uno\nFrom here\n>From here\n");
  EXPECT_EQ(parts[2], "dos\r\nFrom\nultima sin LF");
  EXPECT_TRUE(split_mbox("From a\nFrom b\n").empty());
}

// The result is the number of ">" before "From ": 0 marks a separator, 1 or more a quoted line
// that loses one, and no value an ordinary line. The space after "From" is part of the match.
TEST(SplitMbox, FromLineQuotes) {
  const std::pair<const char*, std::optional<std::size_t>> cases[] = {
      {"From x", 0},
      {">From x", 1},
      {">>>From ", 3},
      {"From", std::nullopt},
      {">From", std::nullopt},
      {"from x", std::nullopt},
      {" From x", std::nullopt},
      {">", std::nullopt},
      {"", std::nullopt},
      {"> From x", std::nullopt},
  };
  for (const auto& [line, quotes] : cases) EXPECT_EQ(from_line_quotes(line), quotes) << line;
}

// The file is read in chunks: a line may start in one and be decided in the next.
TEST(SplitMbox, ChunkBoundariesChangeNothing) {
  // The text is full of near misses, such as "Fro", ">Fro" and a lone ">", where a chunk may end
  // while the line could still turn into a separator or a quoted line.
  const std::string file =
      "pre\r\nFrom a\nuno\n>From q\n>>>From qq\nFrom\n>\n>>\nFro\n>Fro\nFrom b\r\n"
      "dos\nFrom c\nFrom d\n\n>From fin sin LF";
  MboxScanner whole;
  whole.feed(file);
  const std::vector<MboxPiece> want = whole.finish();
  // The preamble and the messages after "a", "b" and "d"; the one after "c" is empty and gives no
  // piece.
  ASSERT_EQ(want.size(), 4u);
  // One entry for each quoted line, ">From q" and ">>>From qq": the scanner notes which bytes to
  // leave out instead of copying the text.
  EXPECT_EQ(want[1].dropped.size(), 2u);
  // Chunks of one byte put a boundary between any two bytes of the file, so every prefix is cut at
  // each possible place. The larger sizes leave several lines, or parts of them, in one chunk.
  for (std::size_t chunk : {1, 2, 3, 4, 5, 6, 7, 11, 64}) {
    MboxScanner scanner;
    for (std::size_t at = 0; at < file.size(); at += chunk) scanner.feed(std::string_view(file).substr(at, chunk));
    std::vector<MboxPiece> got = scanner.finish();
    ASSERT_EQ(got.size(), want.size()) << chunk;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Positions count from the start of the file, not of a chunk; otherwise they would differ
      // with the chunk size.
      EXPECT_EQ(got[i].begin, want[i].begin) << chunk;
      EXPECT_EQ(got[i].end, want[i].end) << chunk;
      EXPECT_EQ(got[i].dropped, want[i].dropped) << chunk;
    }
  }
  std::vector<std::string> parts = split_mbox(file);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[1], "uno\nFrom q\n>>From qq\nFrom\n>\n>>\nFro\n>Fro\n");
  // The blank line after the separator belongs to the message, and the last line is unquoted
  // although no LF ends it.
  EXPECT_EQ(parts[3], "\nFrom fin sin LF");
}

TEST(ImportMbox, KeepsMessagesWithContentAndLatin1BytesIntact) {
  std::string latin1_body = "Cami\xf3n y a\xf1o\n";
  // The declared charset is what lets the bytes f3 and f1 become ó and ñ. Read as UTF-8 they would
  // be invalid.
  std::string file = "\n\nFrom a@x Tue Mar 05 09:07:02 2024\n" +
                     simple("Primero", latin1_body, "Content-Type: text/plain; charset=iso-8859-1\n") +
                     "From b@x Tue Mar 05 09:07:02 2024\n" + simple("Segundo", "Linea\n>From Rosario\nfin\n");
  Progress progress;
  FileMessages result = import_mbox(file, "c.mbox", progress.fn());
  ASSERT_FALSE(result.problem);
  EXPECT_EQ(result.total, 3u);  // the blank preamble is a candidate that is skipped
  ASSERT_EQ(result.messages.size(), 2u);
  EXPECT_EQ(result.messages[0]["subject"], "Primero");
  // Finding the text at position 0 is a check that it starts with it; line ends after that are
  // left open.
  EXPECT_EQ(result.messages[0]["text"].get<std::string>().rfind("Camión y año", 0), 0u);
  EXPECT_EQ(result.messages[0]["from"][0]["email"], "ana@example.com");
  EXPECT_EQ(result.messages[0]["from"][0]["name"], "Ana");
  EXPECT_EQ(result.messages[0]["to"][0]["email"], "bea@example.com");
  EXPECT_EQ(result.messages[0]["date"].get<std::string>().substr(0, 10), "2024-03-05");
  // An mbox has no folders inside, and the key is left out rather than set to null.
  EXPECT_FALSE(result.messages[0].contains("folder"));
  EXPECT_NE(result.messages[1]["text"].get<std::string>().find("\nFrom Rosario"), std::string::npos);
  EXPECT_TRUE(progress.events.empty());  // below 200, the end event is the caller's
}

TEST(ImportMbox, BinaryAttachmentsArriveByteForByte) {
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  // The encoded attachment is one line of 344 characters, so the parser also has to take a base64
  // line longer than the usual 76.
  std::string mime =
      "From: a@x.com\nSubject: adjunto\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\nContent-Type: text/plain\n\nver adjunto\n--b1\n"
      "Content-Type: application/octet-stream; name=\"datos.bin\"\nContent-Disposition: attachment; "
      "filename=\"datos.bin\"\nContent-Transfer-Encoding: base64\n\n" +
      base64::encode(binary) + "\n--b1--\n";
  FileMessages result = import_mbox("From x\n" + mime, "a.mbox", [](std::size_t, std::optional<std::size_t>) {});
  ASSERT_EQ(result.messages.size(), 1u);
  const Json& att = result.messages[0]["attachments"];
  ASSERT_EQ(att.size(), 1u);
  EXPECT_EQ(att[0]["name"], "datos.bin");
  // The size counts the decoded bytes, not their base64 text.
  EXPECT_EQ(att[0]["size"], 256);
  EXPECT_EQ(base64::decode(att[0]["dataBase64"].get<std::string>()), binary);
}

TEST(ImportMbox, ProgressEvery200) {
  std::string file;
  for (int i = 0; i < 450; ++i) file += "From x\n" + simple("m" + std::to_string(i), "cuerpo\n");
  Progress progress;
  FileMessages result = import_mbox(file, "big.mbox", progress.fn());
  EXPECT_EQ(result.messages.size(), 450u);
  // Events come after 200 and 400. The remaining 50 give none here, because closing the count is
  // left to the caller.
  ASSERT_EQ(progress.events.size(), 2u);
  // The total is exact from the first event: the whole file is in memory and its candidates are
  // known before they are parsed.
  EXPECT_EQ(progress.events[0], std::make_pair(std::size_t{200}, std::optional<std::size_t>{450}));
  EXPECT_EQ(progress.events[1].first, 400u);
}

TEST(ImportPaths, StopsAtAProgressPointWhenAsked) {
  testing::TempDir tmp;
  std::string file;
  for (int i = 0; i < 450; ++i) file += "From x\n" + simple("m" + std::to_string(i), "cuerpo\n");
  write(tmp.path() / "big.mbox", file);
  std::vector<Json> told;
  bool stop = false;
  auto tell = [&](const Json& payload) {
    told.push_back(payload);
    stop = true;  // the user presses cancel once the first progress shows
  };
  // The same file is given twice so that an import that went on would tell more. The flag is set
  // inside the first event, at 200 messages, and the import throws before it reaches 400.
  EXPECT_THROW(import_paths({tmp.path() / "big.mbox", tmp.path() / "big.mbox"}, tell, [&] { return stop; }),
               ImportStopped);
  EXPECT_EQ(told.size(), 1u);
  // Both lambdas hold the flag by reference, so it has to be cleared or the second run would stop
  // at once.
  stop = false;
  told.clear();
  JsonText whole = import_paths(
      {tmp.path() / "big.mbox"}, [&](const Json& p) { told.push_back(p); }, [&] { return stop; });
  EXPECT_EQ(Json::parse(whole.text)[0]["messages"].size(), 450u);
  // Events at 200 and 400, and a last one at 450.
  EXPECT_EQ(told.size(), 3u);
}

// A file is read once, so its count is known only at its end: on the way, the candidates
// seen are scaled to the file by the bytes they took, and the last event tells the count.
TEST(ImportPaths, ProgressOfAFileEstimatesItsCountUntilTheEnd) {
  testing::TempDir tmp;
  // Each call overwrites the same file and collects the pair of read and total from each event.
  auto told_of = [&](const std::string& bytes) {
    write(tmp.path() / "c.mbox", bytes);
    std::vector<std::pair<std::size_t, Json>> told;
    import_paths({tmp.path() / "c.mbox"},
                 [&](const Json& p) { told.emplace_back(p["read"].get<std::size_t>(), p["total"]); });
    return told;
  };
  const auto letter = [](int i, std::size_t body) {
    // Starting at 1000 keeps the subject number at four digits, so letters with equal bodies have
    // equal length and the estimate can be exact.
    return "From x\n" + simple("m" + std::to_string(1000 + i), std::string(body, 'a') + "\n");
  };
  std::string even, small_first, unkept_tail;
  for (int i = 0; i < 450; ++i) even += letter(i, 100);
  // The first 200 letters take 120 bytes each and the rest 2110. After the small ones, 200 letters
  // in 24,000 of 446,000 bytes scale to roughly 3,700, far above the real 400.
  for (int i = 0; i < 400; ++i) small_first += letter(i, i < 200 ? 10 : 2000);
  unkept_tail = small_first + "From x\n\n\nFrom x\n \n";  // two more candidates without content

  // Messages of one size: the estimate is the count.
  auto told = told_of(even);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], std::make_pair(std::size_t{200}, Json(450)));
  EXPECT_EQ(told[1], std::make_pair(std::size_t{400}, Json(450)));
  EXPECT_EQ(told[2], std::make_pair(std::size_t{450}, Json(450)));

  // Small messages first: the bytes ahead promise more than come; the end says how many.
  told = told_of(small_first);
  // 400 is itself a progress point and its total is already right, so the end adds no second event
  // with the same numbers.
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].first, 200u);
  EXPECT_GT(told[0].second.get<std::size_t>(), 400u);
  EXPECT_EQ(told[1], std::make_pair(std::size_t{400}, Json(400)));

  // A count of kept messages that is a multiple of 200, with candidates after the last
  // kept one: the end repeats the count read, with the total now exact.
  told = told_of(unkept_tail);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[1].first, 400u);
  // The tail is only 18 bytes, so scaling by bytes still gives about 400 and misses its two
  // candidates.
  EXPECT_LT(told[1].second.get<std::size_t>(), 402u);
  // Read counts the kept messages and total the candidates, so the two may differ even at the end.
  EXPECT_EQ(told[2], std::make_pair(std::size_t{400}, Json(402)));
}

// The answer in pieces, as the program hands it to the page.
struct Pieces {
  std::vector<std::string> list;
  // Moving each piece into the list keeps its buffer, so this is a reader that gives no room back
  // to the writer.
  TextPieces fn() {
    return [this](std::string&& piece) { list.push_back(std::move(piece)); };
  }
  std::string joined() const {
    std::string all;
    for (const auto& p : list) all += p;
    return all;
  }
};

TEST(ImportPaths, PiecesJoinToTheWholeAnswer) {
  testing::TempDir tmp;
  std::string mbox;
  for (int i = 0; i < 450; ++i) mbox += "From x\n" + simple("m" + std::to_string(i) + " ñandú", "cuerpo 😀\n");
  write(tmp.path() / "big.mbox", mbox);
  write(tmp.path() / "carta.eml", simple("Carta", "hola\n"));
  write(tmp.path() / "nada.mbox", "From x\n\n");
  // The file without messages stands between two that have some, so the joined text also covers an
  // entry with a problem and the commas between files.
  const std::vector<fs::path> paths = {tmp.path() / "big.mbox", tmp.path() / "nada.mbox", tmp.path() / "carta.eml"};
  const std::string whole = import_paths(paths, [](const Json&) {}).text;
  // From one byte, where a piece goes out at each point that allows it, up to the normal size,
  // where the whole answer fits in one.
  for (std::size_t piece_bytes : {std::size_t{1}, std::size_t{1000}, std::size_t{64} << 10, kTextPieceBytes}) {
    Pieces pieces;
    std::vector<Json> told;
    // The empty braces give no stop function: this import cannot be cancelled.
    import_paths_in_pieces(
        paths, [&](const Json& p) { told.push_back(p); }, {}, pieces.fn(), piece_bytes);
    EXPECT_EQ(pieces.joined(), whole) << piece_bytes;
    EXPECT_EQ(told.size(), 4u) << piece_bytes;  // 200, 400, 450 and the letter
    // Every piece but the last reaches the size, and passes it by at most one message.
    const std::size_t longest_message = 400;
    // Written as i + 1 < size because size() - 1 would wrap to a huge number on an empty list.
    for (std::size_t i = 0; i + 1 < pieces.list.size(); ++i) {
      EXPECT_GE(pieces.list[i].size(), piece_bytes) << piece_bytes << " piece " << i;
      EXPECT_LT(pieces.list[i].size(), piece_bytes + longest_message) << piece_bytes << " piece " << i;
    }
    if (piece_bytes == 1000) {
      // Guards the test itself: without many real cuts, the joined text would prove little.
      EXPECT_GT(pieces.list.size(), 50u);
    }
    if (piece_bytes == kTextPieceBytes) {
      EXPECT_EQ(pieces.list.size(), 1u);
    }
  }
  EXPECT_EQ(Json::parse(whole)[0]["messages"].size(), 450u);
}

TEST(ImportPaths, AStopAnswersTheEmptyListUntilAPieceWentThenVoidsThem) {
  testing::TempDir tmp;
  std::string mbox;
  for (int i = 0; i < 450; ++i) mbox += "From x\n" + simple("m" + std::to_string(i), "cuerpo\n");
  write(tmp.path() / "big.mbox", mbox);
  struct Case {
    std::size_t piece_bytes;
    bool stopped;  // thrown out after pieces went
  };
  // The same stop, at 200 messages, meets two states. With the large size nothing has gone out
  // yet, so the answer can still be replaced by an empty list. With 1000 bytes some pieces are
  // already with the reader and cannot be recalled, so the call must throw.
  for (const Case c : {Case{kTextPieceBytes, false}, Case{1000, true}}) {
    Pieces pieces;
    bool stop = false;
    auto run = [&] {
      import_paths_in_pieces(
          {tmp.path() / "big.mbox"}, [&](const Json&) { stop = true; }, [&] { return stop; }, pieces.fn(),
          c.piece_bytes);
    };
    if (c.stopped) {
      EXPECT_THROW(run(), ImportStopped) << c.piece_bytes;
      ASSERT_FALSE(pieces.list.empty());
      // The outer array was never closed, so a reader that missed the exception still cannot parse
      // what it was given.
      EXPECT_FALSE(Json::accept(pieces.joined()));  // a cut answer, never read as one
    } else {
      run();
      EXPECT_EQ(pieces.list, std::vector<std::string>{"[]"});
    }
  }
}

TEST(ImportEml, Problems) {
  EXPECT_EQ(import_eml(simple("Hola", "cuerpo\n")).messages.size(), 1u);
  FileMessages nothing = import_eml("\n\n\n");
  // An EML is a single message, so a file of blank lines is a problem and not an empty list.
  ASSERT_TRUE(nothing.problem);
  EXPECT_EQ(nothing.problem->code, "not-a-message");
  EXPECT_EQ(nothing.problem->detail, "no tiene ni encabezados ni cuerpo");
}

class ImportFilesTest : public ::testing::Test {
 protected:
  testing::TempDir tmp;
  // Declared after the directory it is built on, so it is also destroyed first, before the
  // directory goes.
  testing::FakeApp fake{tmp.path()};
  fs::path file(const std::string& name, const std::string& bytes) {
    fs::path p = tmp.path() / name;
    write(p, bytes);
    return p;
  }
};

TEST_F(ImportFilesTest, EachPickedFileGivesOneFileImport) {
  fs::path folder = tmp.path() / "a.eml";
  // A directory with a mail extension: the name alone passes, so the importer has to look at what
  // the path is.
  fs::create_directories(folder);
  // One path for each outcome. The extension counts in any case, but only the last one, which
  // makes "x.mbox.txt" unknown. The headers are given with their length, 12, since they contain
  // NULs; their byte 10 holds the version, 14 in one and 36 in the other.
  std::vector<fs::path> paths = {
      file("Archivo.MBOX", "From x\n" + simple("Uno", "cuerpo\n")),
      file("x.mbox.txt", "From x\n" + simple("Uno", "cuerpo\n")),
      folder,
      file("vacio.eml", ""),
      file("nada.mbox", "From x\n\n"),
      tmp.path() / "falta.eml",
      file("carta.eml", simple("Carta", "hola\n")),
      file("viejo.pst", std::string("!BDN\0\0\0\0\0\0\x0e\0", 12)),
      file("raro.pst", std::string("!BDN\0\0\0\0\0\0\x24\0", 12)),
      file("texto.pst", "no es un pst"),
      file("cero.pst", ""),
  };
  fake.dialogs.next_files = paths;
  Json list = Json::parse(mail_import_pick(fake.app).text);
  // A failed file keeps its place in the list, so results can be matched to paths by position.
  ASSERT_EQ(list.size(), paths.size());
  auto problem = [&](std::size_t i) {
    return std::make_pair(list[i]["problem"]["code"], list[i]["problem"]["detail"]);
  };
  EXPECT_EQ(list[0]["file"], "Archivo.MBOX");
  EXPECT_TRUE(list[0]["problem"].is_null());
  EXPECT_EQ(list[0]["messages"].size(), 1u);
  EXPECT_EQ(problem(1), std::make_pair(Json("unknown-format"), Json("x.mbox.txt")));
  EXPECT_EQ(problem(2), std::make_pair(Json("unreadable"), Json("a.eml no es un archivo")));
  EXPECT_EQ(problem(3), std::make_pair(Json("empty"), Json("")));
  EXPECT_EQ(problem(4), std::make_pair(Json("not-a-message"), Json("nada.mbox")));
  // This detail is the system's own error text, not one written by the importer.
  EXPECT_EQ(problem(5), std::make_pair(Json("unreadable"), Json("No such file or directory")));
  EXPECT_TRUE(list[6]["problem"].is_null());
  EXPECT_EQ(list[6]["messages"][0]["subject"], "Carta");
  EXPECT_EQ(problem(7), std::make_pair(Json("old-pst"), Json("viejo.pst")));
  EXPECT_EQ(problem(8), std::make_pair(Json("unreadable"), Json("raro.pst: no tiene el encabezado de un .pst")));
  EXPECT_EQ(problem(9), std::make_pair(Json("unreadable"), Json("texto.pst: no tiene el encabezado de un .pst")));
  // An empty file is reported as empty before its header is looked at; otherwise it would get the
  // same problem as "texto.pst".
  EXPECT_EQ(problem(10), std::make_pair(Json("empty"), Json("")));

  // One end event per file that gave messages: the mbox (1 of 1) and the EML (1 of 1).
  std::vector<testing::EmittedEvent> events = fake.shell.events();
  // The files with a problem send no event, yet they count in the position: "carta.eml" is the
  // second event but file 7 of 11.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "mail://import-progress");
  EXPECT_EQ(events[0].payload, Json::parse(R"({"file":"Archivo.MBOX","read":1,"total":1,"fileIndex":1,"files":11})"));
  EXPECT_EQ(events[1].payload, Json::parse(R"({"file":"carta.eml","read":1,"total":1,"fileIndex":7,"files":11})"));
}

TEST_F(ImportFilesTest, TooBigIsRefusedBeforeReading) {
  fs::path big = tmp.path() / "big.mbox";
  { std::ofstream out(big); }
  // Growing the file by resizing sets its length without writing 256 MiB. One byte over the limit
  // is enough to be refused.
  fs::resize_file(big, kImportMaxBytes + 1);
  fake.dialogs.next_files = {big};
  Json list = Json::parse(mail_import_pick(fake.app).text);
  EXPECT_EQ(list[0]["problem"]["code"], "too-big");
  EXPECT_EQ(list[0]["problem"]["detail"], "268435457 > 268435456 bytes");
}

TEST_F(ImportFilesTest, CancelAnswersTheEmptyList) {
  // No files were set on the dialog, which is how the fake shows that the user cancelled.
  EXPECT_EQ(mail_import_pick(fake.app).text, "[]");
  EXPECT_TRUE(fake.shell.events().empty());
}

TEST_F(ImportFilesTest, ExportedMboxImportsBackTheSameMessages) {
  std::vector<ExportMessage> out;
  for (int i = 0; i < 3; ++i) {
    ExportMessage m;
    m.from = {std::string("Ana Pérez"), "ana@example.com"};
    m.to = {{std::nullopt, "bea@example.com"}};
    m.cc = {{std::string("Carla"), "carla@example.com"}};
    m.subject = "Asunto " + std::to_string(i) + " ñandú 😀";
    m.date = "2024-03-05T09:07:0" + std::to_string(i) + "Z";
    m.message_id = "<id" + std::to_string(i) + "@example.com>";
    // The middle line would split the message in two if the export did not quote it.
    m.text = "Hola\nFrom Rosario vino\nChau";
    m.attachments = {{"nota.txt", "text/plain", base64::encode("adjunto " + std::to_string(i)), std::nullopt}};
    out.push_back(m);
  }
  Json path = mail_export_write(fake.app, "vuelta", "mbox", out);
  fake.dialogs.next_files = {path.get<std::string>()};
  Json list = Json::parse(mail_import_pick(fake.app).text);
  ASSERT_TRUE(list[0]["problem"].is_null());
  const Json& in = list[0]["messages"];
  ASSERT_EQ(in.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(in[i]["subject"], out[i].subject);
    // Looks for the id inside the value, so the test does not depend on whether the angle brackets
    // are kept.
    EXPECT_NE(in[i]["messageId"].get<std::string>().find("id" + std::to_string(i) + "@example.com"), std::string::npos);
    EXPECT_EQ(in[i]["from"][0]["name"], "Ana Pérez");
    EXPECT_EQ(in[i]["cc"][0]["email"], "carla@example.com");
    EXPECT_NE(in[i]["text"].get<std::string>().find("From Rosario vino"), std::string::npos);
    // No quote mark may remain: one ">" was added on writing and that one must be removed on
    // reading.
    EXPECT_EQ(in[i]["text"].get<std::string>().find(">From"), std::string::npos);
    ASSERT_EQ(in[i]["attachments"].size(), 1u);
    EXPECT_EQ(base64::decode(in[i]["attachments"][0]["dataBase64"].get<std::string>()), "adjunto " + std::to_string(i));
  }
}

// mboxrd both ways: whatever the ">" in front of "From ", a body line comes back as it was.
TEST_F(ImportFilesTest, FromLinesSurviveTheRoundTrip) {
  // The lines with "From " after any number of ">" gain one on export and lose one on import:
  // ">From x" is stored as ">>From x". The others must pass untouched, even ">cita", which starts
  // with ">" but is no quoted separator.
  const std::vector<std::string> lines = {
      "From x", ">From x", ">>From x", ">>>From ", "From", ">From", "texto", ">cita", "From: no es separador"};
  ExportMessage m;
  m.from = {std::nullopt, "ana@example.com"};
  m.subject = "Ida y vuelta";
  m.date = "2024-03-05T09:07:02Z";
  // The text is optional and must hold a string before the loop appends through it.
  m.text = "";
  for (const std::string& line : lines) *m.text += line + "\n";
  Json path = mail_export_write(fake.app, "rd", "mbox", {m});
  fake.dialogs.next_files = {path.get<std::string>()};
  Json list = Json::parse(mail_import_pick(fake.app).text);
  ASSERT_EQ(list[0]["messages"].size(), 1u);
  std::string text = list[0]["messages"][0]["text"].get<std::string>();
  // The transport form may end lines with CRLF, and only the content of the lines is compared.
  std::erase(text, '\r');
  std::vector<std::string> back;
  for (std::size_t at = 0, lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1)
    back.push_back(text.substr(at, lf - at));
  // The import may add lines at the end, so only as many as were sent are compared. The check
  // comes first because resize would otherwise fill missing lines with empty ones.
  ASSERT_GE(back.size(), lines.size());
  back.resize(lines.size());
  EXPECT_EQ(back, lines);
}

// A separator that straddles two of the reader's 1 MiB chunks still starts a message.
TEST_F(ImportFilesTest, LargeMboxSplitsAcrossReadChunks) {
  const std::string head = "From a\n" + simple("Grande", "");
  // The filler is computed so that the first message ends three bytes before the 1 MiB boundary.
  // "Fro" then closes one chunk and "m b" opens the next. The extra 1 is for the final LF.
  std::string first = head + std::string((1 << 20) - 3 - head.size() - 1, 'x') + "\n";
  // If the header text of simple changed without this holding, the separator would no longer
  // straddle the boundary and the test would pass without testing it.
  ASSERT_EQ(first.size(), (1u << 20) - 3);
  fake.dialogs.next_files = {file("grande.mbox", first + "From b\n" + simple("Segundo", "fin\n") + ">From c\n")};
  Json list = Json::parse(mail_import_pick(fake.app).text);
  const Json& in = list[0]["messages"];
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0]["subject"], "Grande");
  EXPECT_EQ(in[1]["subject"], "Segundo");
  EXPECT_NE(in[1]["text"].get<std::string>().find("fin\nFrom c"), std::string::npos);
}

TEST(PstHeader, Versions) {
  // The version is a 16-bit number at offset 10, low byte first, written by hand so the test does
  // not depend on the machine's byte order.
  auto head = [](unsigned version) {
    std::string h("!BDN\0\0\0\0\0\0\0\0", 12);
    h[10] = static_cast<char>(version & 0xff);
    h[11] = static_cast<char>(version >> 8);
    return h;
  };
  // No problem means the header is accepted.
  EXPECT_FALSE(check_pst_header(head(23), "a.pst"));
  EXPECT_EQ(check_pst_header(head(14), "a.pst")->code, "old-pst");
  EXPECT_EQ(check_pst_header(head(15), "a.pst")->code, "old-pst");
  EXPECT_EQ(check_pst_header(head(36), "a.pst")->detail, "a.pst: no tiene el encabezado de un .pst");
  // Four bytes carry the right signature but stop before the version, so the length has to be
  // checked before offset 10 is read.
  EXPECT_EQ(check_pst_header("!BDN", "a.pst")->detail, "a.pst: no tiene el encabezado de un .pst");
}

}  // namespace
}  // namespace pelmora::mail
