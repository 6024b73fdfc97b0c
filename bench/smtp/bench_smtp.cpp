// mail_send: N sends of a 1 MB message over TLS at once to a local aiosmtpd, each
// on its own connection (connect, TLS, EHLO, AUTH, MAIL, RCPT, DATA, QUIT), with
// Python's smtplib sending the same bytes to the same server in the same run, the two
// taking turns in blocks of ten sends.
// mail_pop3_sync: M messages from a local Dovecot over STLS in batches of 60,
// beside Python's poplib fetching the same mailbox in one session.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "auth/credentials.h"
#include "commands/mail_pop3.h"
#include "commands/mail_smtp.h"
#include "fakes/fake_app.h"
#include "mail/pop3.h"
#include "mail/smtp.h"
#include "mime/writer.h"
#include "servers/dovecot/dovecot_server.h"
#include "servers/smtp/smtp_server.h"
#include "servers/test_ca.h"

using namespace pelmora;
using namespace pelmora::testing;
using Steady = std::chrono::steady_clock;

namespace {

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string peer() { return (std::filesystem::path(__FILE__).parent_path() / "peer.py").string(); }

mail::ExportMessage megabyte_letter() {
  mail::ExportMessage m;
  m.from = {std::string("Ana"), "ana@pelmora.test"};
  m.to = {{std::nullopt, "beto@pelmora.test"}};
  m.bcc = {{std::nullopt, "carla@pelmora.test"}};
  m.subject = "Un mega";
  m.date = "2025-12-01T10:00:00Z";
  m.message_id = "<mega@pelmora.test>";
  std::string text;
  const std::string line = "Línea de relleno para medir el envío: año, señor, café y algo más.....\r\n";
  while (text.size() < 1'000'000) text += (text.size() % 7 == 0 ? "." : "") + line;  // some lines need stuffing
  m.text = text;
  return m;
}

void bench_smtp(int count) {
  SmtpServerOptions o;
  o.implicit_tls = true;
  o.keep_data = false;
  SmtpServer smtp(o);
  const TestCa& ca = test_ca("trusted");
  ScopedCertFile trust(ca.ca_file);
  TempDir dir;
  FakeApp fake(dir.path());
  mail::credential_set(fake.keyring, "account:ana@pelmora.test", o.password);
  mail::MailServerArgs args{{"127.0.0.1", smtp.port(), "tls"}, o.user, "account:ana@pelmora.test"};
  mail::ExportMessage letter = megabyte_letter();
  mail::ExportMessage without_bcc = letter;
  without_bcc.bcc.clear();
  std::string bytes = mail::build_message(without_bcc);
  std::ofstream(dir.path() / "mega.eml", std::ios::binary) << bytes;

  // The two sides take turns in blocks of ten, so a change in the machine's load falls on both.
  std::vector<double> ours, theirs;
  for (int done = 0; done < count;) {
    const int block = std::min(10, count - done);
    for (int i = 0; i < block; ++i) {
      auto start = Steady::now();
      Json answer = mail::mail_send(fake.app, args, letter);
      ours.push_back(std::chrono::duration<double>(Steady::now() - start).count());
      if (answer["ok"] != true) {
        std::fprintf(stderr, "send failed: %s\n", answer.dump().c_str());
        std::exit(1);
      }
    }
    std::string out =
        run("/usr/bin/python3 " + peer() + " smtp " + std::to_string(smtp.port()) + " " + ca.ca_file + " " + o.user +
            " '" + o.password + "' " + (dir.path() / "mega.eml").string() + " " + std::to_string(block));
    for (std::size_t at = 0; at < out.size();) {
      std::size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      if (end > at) theirs.push_back(std::stod(out.substr(at, end - at)));
      at = end + 1;
    }
    done += block;
  }
  std::size_t received = smtp.events("message").size();
  std::printf("SMTP, %d sends of %.2f MB over TLS (server got %zu messages)\n", count,
              static_cast<double>(bytes.size()) / 1e6, received);
  std::printf("  mail_send       p50 %7.1f ms   p95 %7.1f ms\n", 1e3 * percentile(ours, 0.5),
              1e3 * percentile(ours, 0.95));
  if (theirs.empty()) {
    std::printf("  smtplib         (no figures)\n");
    return;
  }
  std::printf("  python smtplib  p50 %7.1f ms   p95 %7.1f ms\n", 1e3 * percentile(theirs, 0.5),
              1e3 * percentile(theirs, 0.95));
  std::printf("  ratio p50 (ours / smtplib) %.2f\n", percentile(ours, 0.5) / percentile(theirs, 0.5));
}

void bench_pop3(int count) {
  DovecotServer dovecot{DovecotOptions{.protocols = {"imap", "pop3"}}};
  std::vector<std::string> messages;
  for (int i = 0; i < count; ++i) {
    std::string body;
    while (body.size() < 4000) body += "Cuerpo del mensaje " + std::to_string(i) + ", con algo de texto.\r\n";
    messages.push_back("Message-ID: <p" + std::to_string(i) +
                       "@pelmora.test>\r\nFrom: ana@pelmora.test\r\n"
                       "To: beto@pelmora.test\r\nSubject: Mensaje " +
                       std::to_string(i) +
                       "\r\nDate: Mon, 01 Dec 2025 10:00:00 +0000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                       body);
  }
  dovecot.seed("INBOX", messages);
  ScopedCertFile trust(dovecot.ca_file().string());
  TempDir dir;
  FakeApp fake(dir.path());
  mail::credential_set(fake.keyring, "account:pelmora", DovecotServer::kPassword);
  mail::MailServerArgs args{{"127.0.0.1", dovecot.pop3_port, "starttls"}, DovecotServer::kUser, "account:pelmora"};

  // Python first, so both runs find Dovecot's index already built by the seed's first look.
  std::string theirs = run("/usr/bin/python3 " + peer() + " pop3 " + std::to_string(dovecot.pop3_port) + " " +
                           dovecot.ca_file().string() + " " + DovecotServer::kUser + " " +
                           DovecotServer::quoted(std::string(DovecotServer::kPassword)));
  std::vector<uint64_t> known;
  int calls = 0;
  auto start = Steady::now();
  for (;;) {
    Json r = mail::mail_pop3_sync(fake.app, args, known);
    ++calls;
    for (const auto& m : r["messages"]) known.push_back(m["uid"]);
    if (r["remaining"].empty()) break;
  }
  double ours = std::chrono::duration<double>(Steady::now() - start).count();
  std::printf("POP3, %d messages of ~4 KB over STLS\n", count);
  std::printf("  mail_pop3_sync  %7.1f ms in %d calls of at most 60, parsed (%zu ids)\n", 1e3 * ours, calls,
              known.size());
  if (!theirs.empty()) {
    double t = std::stod(theirs);
    std::printf("  python poplib   %7.1f ms in one session, unparsed\n", 1e3 * t);
    std::printf("  ratio (ours / poplib) %.2f\n", ours / t);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int sends = argc > 1 ? std::atoi(argv[1]) : 100;
  int downloads = argc > 2 ? std::atoi(argv[2]) : 1000;
  // percentiles need at least one timing of each side
  if (sends > 0) bench_smtp(sends);
  if (downloads > 0) bench_pop3(downloads);
}
