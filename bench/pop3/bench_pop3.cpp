// mail_pop3_sync of M messages from a local Dovecot over STLS in calls of at most 60,
// beside Python's poplib fetching the same mailbox in one session; the sides take turns
// for R rounds so a change in the machine's load falls on both. Ours runs twice a round:
// with the session kept between the calls of the run (as the program does), and with
// every call its own session (connect, STLS, USER, PASS, STAT, LIST, UIDL, RETR, QUIT),
// as before sessions were kept. Each round also runs those sessions one step after the
// other with a clock on each step (the sequential form), to show where a session's time
// goes. Three server set-ups, see kSetups.
// Usage: bench_pop3 [messages] [rounds] [set-ups, e.g. "02"]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/x509.h>
#include <sys/resource.h>

#include "../peer_output.h"
#include "app/managed_states.h"
#include "auth/credentials.h"
#include "commands/mail_pop3.h"
#include "fakes/fake_app.h"
#include "mail/pop3.h"
#include "mime/message_types.h"
#include "mime/parser.h"
#include "servers/dovecot/dovecot_server.h"
#include "servers/test_ca.h"

using namespace pelmora;
using namespace pelmora::mail;
using namespace pelmora::testing;
using Steady = std::chrono::steady_clock;

namespace {

double since(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

std::string peer() { return (std::filesystem::path(__FILE__).parent_path() / "peer.py").string(); }

std::vector<std::string> mailbox(int count) {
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
  return messages;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds spent in each step, added up over every session of one pass.
struct Steps {
  std::vector<std::pair<std::string, double>> order;
  void add(const std::string& step, double seconds) {
    for (auto& [name, total] : order)
      if (name == step) {
        total += seconds;
        return;
      }
    order.emplace_back(step, seconds);
  }
};

// A multi-line answer read a line at a time, each line its own string: how the sessions
// read before RETR answers were gathered in place.
std::string line_by_line(Connection& c, const std::string& command) {
  if (!pop3_expect_ok(pop3_command(c, command))) throw mail_error(MailErrorCode::protocol, "RETR refused");
  std::string text;
  for (;;) {
    std::string line = read_raw_line(c);
    if (line == ".") break;
    if (line.starts_with(".")) line.erase(0, 1);
    text += line;
    text += "\r\n";
  }
  return text;
}

// The steps of mail_pop3_sync one after the other, timed: the same commands in the same
// order, each RETR read line by line and parsed before the next is sent (the form
// mail_pop3_sync had before it overlapped the two).
int timed_session(const ServerSettings& server, const Credential& credential, std::vector<uint64_t>& known,
                  Steps& steps) {
  auto t = Steady::now();
  Connection c = connect_server(server);
  steps.add("connect", since(t));
  t = Steady::now();
  read_reply_line(c);
  steps.add("greeting", since(t));
  t = Steady::now();
  pop3_command(c, "STLS");
  c = starttls_upgrade(std::move(c));
  steps.add("STLS", since(t));
  t = Steady::now();
  pop3_command(c, std::string("USER ") + DovecotServer::kUser);  // the handshake runs on this first write
  steps.add("TLS handshake + USER", since(t));
  t = Steady::now();
  pop3_command(c, "PASS " + credential.text);
  steps.add("PASS", since(t));
  t = Steady::now();
  pop3_command(c, "STAT");
  steps.add("STAT", since(t));
  t = Steady::now();
  pop3_read_multiline(c, "LIST");
  steps.add("LIST", since(t));
  t = Steady::now();
  std::vector<UidlEntry> listing = pop3_uidl(c);
  steps.add("UIDL", since(t));
  int fetched = 0;
  for (const UidlEntry& entry : listing) {
    uint64_t id = uidl_hashes(entry.uidl);
    if (std::find(known.begin(), known.end(), id) != known.end()) continue;
    if (fetched == static_cast<int>(kPop3BatchSize)) break;
    t = Steady::now();
    std::string raw = line_by_line(c, "RETR " + std::to_string(entry.number));
    steps.add("RETR (all)", since(t));
    t = Steady::now();
    Json parsed = serialize_parsed_field(parse_message(raw));
    steps.add("parse + JSON (all)", since(t));
    known.push_back(id);
    ++fetched;
  }
  t = Steady::now();
  pop3_quit(c);
  drop_connection(std::move(c));
  steps.add("QUIT + close", since(t));
  return fetched;
}

// CPU seconds (user + system) used so far by this process, or by its waited-for children.
double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return secs(u.ru_utime) + secs(u.ru_stime);
}

struct Setup {
  const char* name;
  const char* config;
};

// Dovecot as it ships (a new login process per connection, a new pop3 process per
// session), and in the high-performance login mode its documentation gives for busy
// servers: login processes stay and serve many connections.
const Setup kSetups[] = {
    {"Dovecot's defaults", ""},
    {"login processes kept (Dovecot's high-performance mode)",
     "service pop3-login {\n  service_count = 0\n  process_min_avail = 4\n}\n"},
    {"login processes kept, pop3 processes reused",
     "service pop3-login {\n  service_count = 0\n  process_min_avail = 4\n}\n"
     "service pop3 {\n  service_count = 0\n  process_min_avail = 1\n}\n"},
};

void bench_setup(const Setup& setup, int count, int rounds) {
  DovecotServer dovecot{DovecotOptions{.protocols = {"imap", "pop3"}, .extra_config = setup.config}};
  dovecot.seed("INBOX", mailbox(count));
  TempDir dir;
  // Trust as on a user's machine: the system's roots, with the test authority among them.
  std::string roots = (dir.path() / "roots.pem").string();
  std::ofstream(roots, std::ios::binary) << read_file(X509_get_default_cert_file()) << "\n"
                                         << read_file(dovecot.ca_file().string());
  ScopedCertFile trust(roots);
  FakeApp fake(dir.path());
  credential_set(fake.keyring, "account:pelmora", DovecotServer::kPassword);
  MailServerArgs args{{"127.0.0.1", dovecot.pop3_port, "starttls"}, DovecotServer::kUser, "account:pelmora"};
  std::string peer_command = "/usr/bin/python3 " + peer() + " " + std::to_string(dovecot.pop3_port) + " " + roots +
                             " " + DovecotServer::kUser + " " +
                             DovecotServer::quoted(std::string(DovecotServer::kPassword));

  std::printf("Server: %s\n", setup.name);
  bench::peer_output(peer_command);  // Dovecot builds its index at the first look; neither side should pay for that
  std::vector<double> ratios, per_call_ratios, sequential_ratios, kept_cpu, per_call_cpu, peer_cpu;
  Steps steps;
  int sessions = 0;
  Credential credential{Credential::Kind::password, DovecotServer::kPassword};
  for (int round = 0; round < rounds; ++round) {
    double theirs = 0, their_login = 0, their_retr = 0;
    double children = cpu_seconds(RUSAGE_CHILDREN);
    std::sscanf(bench::peer_output(peer_command).c_str(), "%lf %lf %lf", &theirs, &their_login, &their_retr);
    peer_cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - children);
    // A whole run of calls, the sessions kept or not.
    auto run = [&](SessionTiming timing, int& calls, std::vector<double>& cpu) {
      fake.states.pop3_sessions.set_timing(timing);
      std::vector<uint64_t> known;
      calls = 0;
      double cpu_start = cpu_seconds(RUSAGE_SELF);
      struct Tally {
        double start;
        std::vector<double>& into;
        ~Tally() { into.push_back(cpu_seconds(RUSAGE_SELF) - start); }
      } tally{cpu_start, cpu};
      auto start = Steady::now();
      for (;;) {
        Json r = mail_pop3_sync(fake.app, args, known);
        ++calls;
        for (const auto& m : r["messages"]) known.push_back(m["uid"]);
        if (r["remaining"].empty()) break;
      }
      return since(start);
    };
    const SessionTiming not_kept{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    int calls = 0, per_call_calls = 0;
    double ours = 0, per_call = 0;
    if (round % 2 == 0) {  // the two forms take turns going first
      ours = run(SessionTiming{}, calls, kept_cpu);
      per_call = run(not_kept, per_call_calls, per_call_cpu);
    } else {
      per_call = run(not_kept, per_call_calls, per_call_cpu);
      ours = run(SessionTiming{}, calls, kept_cpu);
    }
    std::vector<uint64_t> known;
    auto start = Steady::now();
    while (known.size() < static_cast<std::size_t>(count) && timed_session(args.server, credential, known, steps) > 0)
      ++sessions;
    double sequential = since(start);
    ratios.push_back(ours / theirs);
    per_call_ratios.push_back(per_call / theirs);
    sequential_ratios.push_back(sequential / theirs);
    std::printf(
        "  round %d: mail_pop3_sync kept %7.1f ms in %d calls; a session per call %7.1f ms in %d calls; sequential "
        "form %7.1f ms; poplib %7.1f ms (login %.1f ms, RETR %.1f ms); ratios %.2f, %.2f and %.2f\n",
        round + 1, 1e3 * ours, calls, 1e3 * per_call, per_call_calls, 1e3 * sequential, 1e3 * theirs, 1e3 * their_login,
        1e3 * their_retr, ours / theirs, per_call / theirs, sequential / theirs);
  }
  std::printf("  ratio to poplib, median: session kept %.2f, a session per call %.2f, sequential form %.2f\n",
              median(ratios), median(per_call_ratios), median(sequential_ratios));
  std::printf("  CPU of the client process, median: session kept %.1f ms, a session per call %.1f ms, poplib %.1f ms\n",
              1e3 * median(kept_cpu), 1e3 * median(per_call_cpu), 1e3 * median(peer_cpu));
  std::printf("  where the sequential form's %d sessions spend their time (mean per session):\n", sessions);
  for (const auto& [name, seconds] : steps.order)
    std::printf("    %-22s %6.2f ms\n", name.c_str(), 1e3 * seconds / sessions);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string only = argc > 3 ? argv[3] : "";  // set-up numbers to run, "012" by default
  std::printf(
      "POP3, %d messages of ~4 KB over STLS; ours in calls of at most %zu, parsed; poplib in one session, "
      "unparsed\n",
      count, kPop3BatchSize);
  for (std::size_t i = 0; i < std::size(kSetups); ++i)
    if (only.empty() || only.find(static_cast<char>('0' + i)) != std::string::npos)
      bench_setup(kSetups[i], count, rounds);
}
