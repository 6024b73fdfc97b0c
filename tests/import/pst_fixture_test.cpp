// PST import over fixtures from our own generator (tests/import/make_pst.py), each
// cross-checked with readpst, a reader independent of libpff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "app/dispatcher.h"
#include "commands/mail_import.h"
#include "fakes/fake_app.h"
#include "import/import.h"
#include "import/pst_import.h"

namespace pelmora::mail {
namespace {

namespace fs = std::filesystem;

fs::path source_dir() {
  const char* dir = std::getenv("PELMORA_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(".");
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int run_script(const char* script, const fs::path& pst, const std::string& options = "") {
  std::string command = "/usr/bin/python3 '" + (source_dir() / "tests/import" / script).string() + "' '" +
                        pst.string() + "' " + options + " > /dev/null";
  return std::system(command.c_str());
}

class PstFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pst = tmp.path() / "correo.pst";
    ASSERT_EQ(run_script("make_pst.py", pst), 0);
  }
  testing::TempDir tmp;
  fs::path pst;
};

TEST_F(PstFixtureTest, OurStructuralCheckPassesTheFixtureAndCatchesDamage) {
  EXPECT_EQ(run_script("check_pst.py", pst), 0);
  std::string bytes = read_all(pst);
  const std::pair<const char*, std::size_t> damage[] = {
      {"header CRC", 4}, {"first block", 0x4400 + 512 + 100}, {"last page", bytes.size() - 100}};
  for (const auto& [what, offset] : damage) {
    std::string broken = bytes;
    broken[offset] = static_cast<char>(broken[offset] ^ 0xff);
    fs::path bad = tmp.path() / "roto.pst";
    std::ofstream(bad, std::ios::binary) << broken;
    EXPECT_NE(run_script("check_pst.py", bad), 0) << what;
  }
}

// A child that writes something other than one JSON object a line cannot reach into the
// reply: such lines are skipped and the messages after them still arrive.
TEST_F(PstFixtureTest, LinesThatAreNotAMessageObjectAreSkipped) {
  set_pst_child_for_tests(3, std::chrono::milliseconds(300'000));
  std::string elements;
  JsonTextWriter out(elements);
  ImportCount count = write_pst(
      pst, "correo.pst", [](std::size_t) {}, out);
  set_pst_child_for_tests(0, std::chrono::milliseconds(300'000));
  EXPECT_FALSE(count.problem);
  EXPECT_EQ(count.kept, 3u);
  Json messages = Json::parse("[" + elements + "]");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0]["subject"], "Reunión del año 😀");
}

// A reader that dies after sending its messages: the whole answer takes them back; in
// pieces they went already, and the file's problem after them voids them for the page.
TEST_F(PstFixtureTest, AReaderLostAfterItsMessagesVoidsThem) {
  set_pst_child_for_tests(4, std::chrono::milliseconds(300'000));
  const std::string crashed = "correo.pst: el lector de .pst se cayó (señal 6)";
  Json whole = Json::parse(import_paths({pst}, [](const Json&) {}).text);
  std::string joined;
  import_paths_in_pieces(
      {pst}, [](const Json&) {}, {}, [&](std::string&& piece) { joined += piece; }, 16);
  set_pst_child_for_tests(0, std::chrono::milliseconds(300'000));
  EXPECT_EQ(whole[0]["messages"], Json::array());
  EXPECT_EQ(whole[0]["problem"]["detail"], crashed);
  Json pieces = Json::parse(joined);
  EXPECT_EQ(pieces[0]["messages"].size(), 3u);
  EXPECT_EQ(pieces[0]["problem"]["code"], "unreadable");
  EXPECT_EQ(pieces[0]["problem"]["detail"], crashed);
}

// The command's value travels as text through the dispatcher, never as a tree.
TEST_F(PstFixtureTest, TheDispatcherPassesTheTextOn) {
  testing::FakeApp fake(tmp.path());
  fake.dialogs.next_files = {pst};
  Outcome outcome = run_command(fake.app, *find_command("mail_import_pick"), Json::object());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  ASSERT_TRUE(outcome.text);
  EXPECT_TRUE(outcome.value.is_null());
  EXPECT_EQ(Json::parse(*outcome.text)[0]["messages"].size(), 3u);
}

// 450 messages in three folders: node and block B-trees of three levels.
TEST_F(PstFixtureTest, ManyMessagesThroughIntermediatePages) {
  fs::path many = tmp.path() / "muchos.pst";
  ASSERT_EQ(run_script("make_pst.py", many, "--messages 450"), 0);
  ASSERT_EQ(run_script("check_pst.py", many), 0);
  fs::path out = tmp.path() / "readpst";
  fs::create_directories(out);
  std::string command = "readpst -q -o '" + out.string() + "' '" + many.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    std::string mbox = read_all(entry.path());
    for (std::size_t at = mbox.find("From "); at != std::string::npos; at = mbox.find("\nFrom ", at + 1)) ++seen;
  }
  EXPECT_EQ(seen, 450u);

  testing::FakeApp fake(tmp.path());
  fake.dialogs.next_files = {many};
  Json list = Json::parse(mail_import_pick(fake.app).text);
  ASSERT_TRUE(list[0]["problem"].is_null());
  const Json& messages = list[0]["messages"];
  ASSERT_EQ(messages.size(), 450u);
  std::set<std::string> subjects;
  for (const Json& m : messages) subjects.insert(m["subject"].get<std::string>());
  EXPECT_EQ(subjects.size(), 450u);
  EXPECT_TRUE(subjects.count("Informe 449 de la semana"));
  EXPECT_EQ(messages[0]["folder"], "Bandeja de entrada / Carpeta 0");
  std::vector<Json> reads;
  for (const auto& e : fake.shell.events()) reads.push_back(e.payload["read"]);
  EXPECT_EQ(reads, (std::vector<Json>{200, 400, 450}));
}

TEST_F(PstFixtureTest, ReadpstSeesTheSameFoldersAndMessages) {
  fs::path out = tmp.path() / "readpst";
  fs::create_directories(out);
  std::string command = "readpst -q -o '" + out.string() + "' '" + pst.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string inbox = read_all(out / "Bandeja de entrada.mbox");
  std::string clients = read_all(out / "Clientes.mbox");
  EXPECT_NE(inbox.find("Hola, ¿nos vemos mañana? 😀"), std::string::npos);
  EXPECT_NE(inbox.find("Subject: Desde Exchange"), std::string::npos);
  EXPECT_NE(inbox.find("Message-Id: <uno@example.com>"), std::string::npos);
  // readpst writes a body that fits Latin-1 in Latin-1.
  EXPECT_NE(clients.find("Pedido de \xf1"
                         "and\xfa"
                         "es"),
            std::string::npos);
  EXPECT_NE(clients.find("Message-Id: <tres@example.com>"), std::string::npos);
  EXPECT_EQ(clients.find("Cuerpo del segundo"), std::string::npos);
  EXPECT_NE(clients.find("filename=\"presupuesto año.pdf\""), std::string::npos);
  EXPECT_NE(clients.find("filename=\"logo.png\""), std::string::npos);
}

TEST_F(PstFixtureTest, FoldersFieldsAndDates) {
  std::vector<std::size_t> progress;
  PstImport result = import_pst(pst, "correo.pst", [&](std::size_t n) { progress.push_back(n); });
  ASSERT_FALSE(result.problem) << result.problem->detail;
  ASSERT_EQ(result.messages.size(), 3u);
  EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3}));
  const Json& first = result.messages[0];
  EXPECT_EQ(first["subject"], "Reunión del año 😀");
  EXPECT_EQ(first["text"], "Hola, ¿nos vemos mañana? 😀");
  EXPECT_EQ(first["preview"], "Hola, ¿nos vemos mañana? 😀");
  EXPECT_EQ(first["messageId"], "uno@example.com");  // angle brackets removed
  EXPECT_EQ(first["from"], Json::parse(R"([{"name":"Ana Pérez","email":"ana@example.com"}])"));
  EXPECT_EQ(first["date"], "2024-03-05T09:07:02+00:00");
  EXPECT_EQ(first["folder"], "Bandeja de entrada");
  // HTML bodies stored as bytes, read by their code page: UTF-8 here, Latin-1 for 1252.
  EXPECT_EQ(first["html"], "<p>¿Mañana? 😀</p>");
  EXPECT_EQ(result.messages[1]["html"], "<p>Camión</p>");
  EXPECT_TRUE(result.messages[2]["html"].is_null());
  // An Exchange directory name gives way to the stored SMTP address.
  EXPECT_EQ(result.messages[1]["from"], Json::parse(R"([{"name":"Bea","email":"bea@example.com"}])"));
  EXPECT_EQ(result.messages[2]["folder"], "Bandeja de entrada / Clientes");
  EXPECT_EQ(result.messages[2]["subject"], "Pedido ñandú");
}

TEST_F(PstFixtureTest, RecipientsAndAttachments) {
  PstImport result = import_pst(pst, "correo.pst", [](std::size_t) {});
  ASSERT_EQ(result.messages.size(), 3u);
  const Json& m = result.messages[2];
  // By type: 1 to, 2 cc, others bcc; an SMTP column wins over an Exchange name; a row
  // with only an Exchange name is dropped.
  EXPECT_EQ(m["to"], Json::parse(R"([{"name":"Dani","email":"dani@example.com"}])"));
  EXPECT_EQ(m["cc"], Json::parse(R"([{"name":"Eva","email":"eva@example.com"}])"));
  EXPECT_EQ(m["bcc"], Json::parse(R"([{"name":"Oculto","email":"oculto@example.com"}])"));
  EXPECT_EQ(m["attachments"], Json::parse(R"([{"name":"presupuesto año.pdf","mime":"application/pdf","size":17,
    "dataBase64":"JVBERi0xLjQgAP8gZGF0b3M=","cid":null}])"));
  // A content id sends the part to inline, without its angle brackets.
  EXPECT_EQ(m["inline"], Json::parse(R"([{"name":"logo.png","mime":"image/png","size":8,
    "dataBase64":"iVBORw0KGgo=","cid":"logo@pelmora"}])"));
  EXPECT_TRUE(result.messages[0]["to"].empty());
}

TEST_F(PstFixtureTest, ThroughTheCommandWithItsEndEvent) {
  testing::FakeApp fake(tmp.path());
  fake.dialogs.next_files = {pst};
  Json list = Json::parse(mail_import_pick(fake.app).text);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0]["problem"].is_null());
  EXPECT_EQ(list[0]["messages"].size(), 3u);
  auto events = fake.shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, Json::parse(R"({"file":"correo.pst","read":3,"total":null,"fileIndex":1,"files":1})"));
}

}  // namespace
}  // namespace pelmora::mail
