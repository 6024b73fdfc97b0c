#include "app/run.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <span>
#include <string>

#include "app/command_error.h"
#include "app/dispatcher.h"
#include "app/managed_states.h"
#include "app/task_pool.h"
#include "calendar/weather.h"
#include "commands/windows.h"
#include "config/app_config.h"
#include "config/build_settings.h"
#include "config/permissions.h"
#include "mime/parser.h"
#include "page/page_files.h"
#include "shell/gtk_services.h"
#include "shell/gtk_shell.h"
#include "shell/ipc_policy.h"
#include "shell/start_trace.h"
#include "shell/web_engine.h"
#include "sql/sql_service.h"
#include "support/atomic_file.h"
#include "support/paths.h"

#if __has_include("platform/secret_keyring.h")
#include "platform/secret_keyring.h"
#define PELMORA_HAS_SECRET_KEYRING 1
#endif

namespace pelmora {

namespace {

constexpr size_t kContextStack = 0x800000;  // 8 MiB

class SystemClock final : public Clock {
 public:
  int64_t now_ms() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

#ifndef PELMORA_HAS_SECRET_KEYRING
class MissingKeyring final : public Keyring {
 public:
  std::optional<std::string> get(const std::string&, const std::string&) override { fail(); }
  void set(const std::string&, const std::string&, const std::string&) override { fail(); }
  bool remove(const std::string&, const std::string&) override { fail(); }

 private:
  [[noreturn]] static void fail() { throw CommandError("El llavero no pudo contestar: no está disponible."); }
};
#endif

// What the build compiled in: the configuration and the page files.
struct AppContext {
  WindowSpec main_window;
  std::span<const PageFile> pages;
};

AppContext build_context() {
  AppContext context{config::main_window(), embedded_page_files()};
  if (!resolve_page_request(context.pages, "")) throw std::runtime_error("the page files hold no index.html");
  return context;
}

[[noreturn]] void stop(const std::string& message, int code) {
  std::cerr << message << std::endl;
  std::fflush(nullptr);
  std::_Exit(code);
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
AppContext build_context_on_large_stack() {
  struct Job {
    std::optional<AppContext> context;
    std::string failure;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        try {
          job->context = build_context();
        } catch (const std::exception& e) {
          job->failure = e.what();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc), 101);
  pthread_join(thread, nullptr);
  if (!job.context) stop("no se pudo armar el contexto de Pelmora: " + job.failure, 101);
  return std::move(*job.context);
}

std::optional<shell::PageResponse> serve(std::span<const PageFile> pages, std::string_view path) {
  try {
    auto served = serve_page(pages, path);
    if (!served) return std::nullopt;
    return shell::PageResponse{std::move(served->body), std::string(served->mime), std::move(served->csp)};
  } catch (const std::exception&) {
    return std::nullopt;  // a damaged stream answers as missing
  }
}

}  // namespace

int run() {
  shell::trace_start_step("main");
  shell::prepare_web_engine_environment();

  // 1. This run's key for the command channel.
  shell::ShellOptions options;
  options.channel_key = shell::make_channel_key();
  options.app_id = std::string(config::kIdentifier);
  options.product = std::string(config::kProductName);
  options.version = std::string(config::kVersion);
  options.holidays_origin = std::string(config::build::holidays_origin());
#ifdef PELMORA_TESTING
  // The real-window scenarios ask a loopback forecast server instead of MET Norway.
  if (const char* port = std::getenv("PELMORA_TEST_FORECAST_PORT"); port && *port)
    set_forecast_endpoint_for_tests({"127.0.0.1", static_cast<uint16_t>(std::strtoul(port, nullptr, 10)), "none"});
#endif

  // 2. The shell's services: single instance, opener, SQL, notifications, dialogs,
  //    process. Single instance, notifications and process live in the GTK shell
  //    itself; the updater comes with the updates.
  shell::GtkOpener opener;
  SqlService sql(paths::config_dir());
  options.sql = [&sql](std::string_view verb, std::string_view args) { return sql.call_text(verb, args); };
  options.permitted = [](std::string_view label, std::string_view call) {
    return config::service_permitted(label, call);
  };
  shell::GtkDialogs dialogs;
#ifdef PELMORA_HAS_SECRET_KEYRING
  SecretKeyring keyring;
#else
  MissingKeyring keyring;
#endif
  SystemClock clock;

  // 3. The managed states, in order: Watchers, ShellState, NotifyState, EventNotifyState, UpdateState.
  ManagedStates states;

  // 5. The compiled-in context, built on its own large stack.
  AppContext context = build_context_on_large_stack();
  options.main_window = context.main_window;
  options.pages = [pages = context.pages](std::string_view path) { return serve(pages, path); };

  // 6. The application.
  shell::GtkShell gtk(std::move(options));
  App app{gtk, dialogs, opener, keyring, clock, states};
  mail::init_mime();  // GMime's tables, once, before any worker parses
  TaskPool tasks;
  Dispatcher dispatcher(app, tasks);

  // 4. The hooks: setup (the tray), window events, commands.
  gtk.set_hooks(shell::ShellHooks{
      [&] {
        // The one instance starts: what a crash left half written goes before anything writes.
        remove_stale_temporaries(paths::config_dir());
        remove_stale_temporaries(paths::data_dir());
        build_tray(
            app, [&] { return gtk.create_tray(); }, std::cerr);
      },
      [&](const std::string& label) {
        if (label == "main") handle_main_close_request(app);
      },
      [&](const std::string& label) { handle_window_destroyed(app, label); },
      [&](const std::string& item) { on_tray_menu(app, item); },
      [&] { on_second_instance(app); },
  });
  gtk.set_commands(app, tasks, dispatcher);
  shell::trace_start_step("services made");

  // 7. The event loop on this thread until the application exits. Running tasks
  //    and watchers end with the process; nothing waits for them.
  int code = gtk.run();
  states.pop3_sessions.say_goodbye_now();  // QUIT to kept mailboxes; the exit below runs no destructors
  states.imap_sessions.say_goodbye_now();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace pelmora
