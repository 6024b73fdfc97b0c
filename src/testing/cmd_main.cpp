// pelmora-cmd NAME 'JSON-ARGS'
// Runs one command through the real dispatcher and argument readers, without a window,
// as the main window would.
// Prints events and other side effects as JSON lines, then the answer as the last line:
// its JSON, or "ERR " and the failure text. Exit status 0 for an answer, 1 for ERR,
// 2 for a call that could not be made. PELMORA_TEST_LINGER_MS keeps printing events
// for that long after the answer (for watchers that report later).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "app/dispatcher.h"
#include "app/managed_states.h"
#include "app/task_pool.h"
#include "testing/headless.h"

using namespace pelmora;

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: pelmora-cmd NAME ['JSON-ARGS']\n", stderr);
    return 2;
  }
  Json args = Json::object();
  if (argc == 3) {
    try {
      args = Json::parse(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pelmora-cmd: the arguments are not JSON: %s\n", e.what());
      return 2;
    }
  }

  testing::LinePrinter out(stdout);
  testing::HeadlessShell shell(out);
  testing::EnvDialogs dialogs(out);
  testing::PrintingOpener opener(out);
  testing::SystemClock clock;
  auto keyring = testing::make_runner_keyring();
  auto states = std::make_unique<ManagedStates>();
  App app{shell, dialogs, opener, *keyring, clock, *states};
  TaskPool tasks;
  Dispatcher dispatcher(app, tasks);

  const std::string name = argv[1];
  // The command line stands in for the main window, which holds every grant.
  const std::string caller = "main";
  std::promise<Outcome> answered;
  auto answer = answered.get_future();
  if (!dispatcher.dispatch(caller, name, args, [&](Outcome o) { answered.set_value(std::move(o)); })) {
    out.print_text("ERR " + command_not_found(name));
    return 1;
  }
  Outcome outcome = answer.get();
  const bool ok = outcome.ok;
  out.print_text(ok ? std::move(outcome).value_text() : "ERR " + outcome.error);
  if (const char* linger = std::getenv("PELMORA_TEST_LINGER_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(linger)));
  }
  // Watcher threads tell this stack's shell: none may outlive it. One stuck in a long
  // IDLE read cannot be waited for, so the process then ends without unwinding.
  states->watchers.stop_all();
  if (!states->watchers.wait_all_ended(std::chrono::seconds(3))) {
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
  }
  return ok ? 0 : 1;
}
