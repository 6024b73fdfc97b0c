// mail_send: N sends of a 1 MB message over TLS at once to a local aiosmtpd, each
// on its own connection (connect, TLS, EHLO, AUTH, MAIL, RCPT, DATA, QUIT), with
// Python's smtplib sending the same bytes to the same server in the same run, the two
// taking turns in blocks of ten sends.
// POP3 has its own bench in bench/pop3.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../peer_output.h"
#include "auth/credentials.h"
#include "commands/mail_smtp.h"
#include "fakes/fake_app.h"
#include "mail/smtp.h"
#include "mime/writer.h"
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
    std::string out = bench::peer_output("/usr/bin/python3 " + peer() + " smtp " + std::to_string(smtp.port()) + " " +
                                         ca.ca_file + " " + o.user + " '" + o.password + "' " +
                                         (dir.path() / "mega.eml").string() + " " + std::to_string(block));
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

}  // namespace

int main(int argc, char** argv) {
  int sends = argc > 1 ? std::atoi(argv[1]) : 100;
  // percentiles need at least one timing of each side
  if (sends > 0) bench_smtp(sends);
}
