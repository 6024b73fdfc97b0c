#pragma once
// The web-view platform on GTK 3 + WebKitGTK 4.1: one application, one shared
// web context, windows by label, the page bridge and the shell's services.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/dispatcher.h"
#include "shell/call_queue.h"
#include "shell/close_vetoes.h"
#include "shell/drag_payloads.h"
#include "shell/held_transaction_owners.h"
#include "shell/reply_parts.h"
#include "shell/request_parts.h"
#include "shell/streamed_replies.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace pelmora::shell {

struct PageResponse {
  std::string bytes;  // unpacked
  std::string mime;
  std::string csp;  // empty: no policy header
};
// Answers a request path ("index.html", "assets/x.js"); none when nothing answers.
using PageSource = std::function<std::optional<PageResponse>(std::string_view path)>;

struct ShellOptions {
  std::string app_id = "app.pelmora.desktop";
  std::string product = "Pelmora";
  std::string version;
  std::string channel_key;
  std::string holidays_origin;  // handed to our pages: they ask the holiday service themselves
  WindowSpec main_window;
  PageSource pages;
  // The per-window grant of a service call such as "sql:execute".
  std::function<bool(std::string_view label, std::string_view call)> permitted;
  // The SQL service: verb and the arguments' JSON text in, the value as JSON text out; throws
  // with the failure text.
  std::function<std::string(std::string_view verb, std::string_view args)> sql;
};

struct ShellHooks {
  std::function<void()> setup;                            // once, after the main window exists
  std::function<void(const std::string&)> close_request;  // the main window asked to close
  std::function<void(const std::string&)> destroyed;      // any window, by label
  std::function<void(const std::string&)> tray_menu;      // tray item id
  std::function<void()> second_instance;
};

class Tray;
class Notifications;
struct WebWindow;

class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellOptions options);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  void set_hooks(ShellHooks hooks) { hooks_ = std::move(hooks); }
  // Where program commands go: synchronous ones on the main loop, blocking ones on `tasks`.
  void set_commands(App& app, TaskRunner& tasks, Dispatcher& dispatcher) {
    app_handle_ = &app;
    tasks_ = &tasks;
    dispatcher_ = &dispatcher;
  }
  bool window_alive(const std::string& label, uint64_t serial);
  WebWindow* live_window(const std::string& label, uint64_t serial);
  // Runs the application; answers the process exit code. A second start hands
  // over to the running one and answers 0.
  int run();

  // Setup hook helper: builds the tray; an error text when there is none.
  std::optional<std::string> create_tray();

  // Shell
  void emit_event(const std::string& event, const Json& payload) override;
  void emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void show_main_window() override;
  std::filesystem::path app_data_dir() override;
  std::filesystem::path app_config_dir() override;
  bool window_exists(const std::string& label) override;
  void create_window(const WindowSpec& spec) override;
  void show_window(const std::string& label, bool focus) override;
  void hide_window(const std::string& label) override;
  void place_window(const std::string& label, const Rect& physical) override;
  std::optional<Rect> window_rect(const std::string& label) override;
  std::optional<Rect> primary_work_area() override;
  double scale_factor() override;
  void on_window_moved(const std::string& label, std::function<void(int x, int y)> handler) override;
  bool tray_set_visible(bool visible) override;
  void tray_set_labels(const std::string& show, const std::string& compose, const std::string& quit) override;
  void tray_set_status(const std::string& tooltip, const std::string& status) override;
  void set_page_language(const std::string& language) override;
  void exit(int code) override;
  void exit_after(int code, std::chrono::milliseconds delay) override;
  void set_relaunch_program(const std::filesystem::path& program) override;

  // Everything below runs on the main thread.
  void handle_message(WebWindow& window, Json message, std::function<void(std::string)> reply);
  // True when the window stays open for now (the hook or the page answers).
  bool handle_close_request(WebWindow& window);
  void forget_close_veto(const std::string& label) { vetoes_.release(label); }
  // The window's page went: the SQL transactions it held open are rolled back.
  void end_held_transactions(const std::string& label);
  void handle_destroyed(WebWindow& window);
  // An answer too large for one string is kept for the window and taken in parts.
  std::string hand_out_reply(const WebWindow& window, std::string envelope);
  std::optional<std::string> take_reply_part(const WebWindow& window, const Json& args);
  // The page asks for a part of an answer made while its command runs (not a kept one).
  bool is_streamed_reply(const Json& args) const;
  // `waiter` gets that part now, or once it is made.
  void take_streamed_part(const WebWindow& window, const Json& args, StreamedReplies::Waiter waiter);
  // A piece of a request too large for one message; the last one gives the whole call.
  RequestParts::Step take_request_part(const WebWindow& window, const Json& args, std::string text);
  // A call whose arguments came as JSON text (joined from pieces).
  void handle_request_text(WebWindow& window, std::string cmd, std::string args_text,
                           std::function<void(std::string)> reply);
  void handle_activate();
  void handle_startup();
  WebKitWebContext* context() const { return context_; }
  const ShellOptions& options() const { return options_; }
  Notifications& notifications() { return *notifications_; }
#ifdef PELMORA_TESTING
  WebKitWebView* testing_view(const std::string& label);
  WebKitWebView* create_automation_view();
  std::string testing_windows();
#endif

 private:
  WebWindow* find(const std::string& label);
  void open_window(const WindowSpec& spec);
  // Builds a window under its label and hands it to the application.
  WebWindow& add_window(const WindowSpec& spec, bool automation);
  void emit_from(const std::string& source, const std::optional<std::string>& target, const std::string& event,
                 const Json& payload);
  void route(const std::string& label, const std::string& cmd, Json args, std::function<void(std::string)> reply,
             CallQueue::Done done);
  void route_text(const std::string& label, const std::string& cmd, std::string args_text,
                  std::function<void(std::string)> reply, CallQueue::Done done);
  // Runs a command that hands its answer on in pieces: the call is answered at once with
  // the answer's id, and the page takes the pieces as the worker makes them.
  void stream_reply(const std::string& label, const CommandSpec& spec, Json args,
                    std::function<void(std::string)> reply, CallQueue::Done done);
  void run_blocking(std::function<std::string()> work, std::function<void(std::string)> reply, CallQueue::Done done);
  Json call_service(const std::string& label, const std::string& service, const std::string& verb, const Json& args);
  Json call_window(const std::string& caller, const std::string& verb, const Json& args);
  void build_context();
  bool claim_fallback_instance();
  void relaunch_self();

  ShellOptions options_;
  ShellHooks hooks_;
  Dispatcher* dispatcher_ = nullptr;
  App* app_handle_ = nullptr;
  TaskRunner* tasks_ = nullptr;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<Notifications> notifications_;
  CallQueue queue_;
  // The parts of SQL transactions held open across calls, in order, beside `queue_`: a call
  // waiting there for the database's write lock would otherwise stop the parts holding it.
  CallQueue parts_;
  HeldTransactionOwners held_owners_;
  CloseVetoes vetoes_;
  DragPayloads drags_;
  ReplyParts replies_;
  StreamedReplies streamed_;
  unsigned stale_replies_timer_ = 0;
  unsigned stale_streams_timer_ = 0;  // drops streamed answers nobody asks for, freeing their makers
  RequestParts requests_;
  unsigned stale_requests_timer_ = 0;
  bool started_ = false;
  bool exiting_ = false;
  bool relaunch_ = false;
  std::string relaunch_program_;  // guarded by relaunch_mutex_
  std::mutex relaunch_mutex_;
  int exit_code_ = 0;
  int fallback_lock_fd_ = -1;
  void* fallback_service_ = nullptr;
};

}  // namespace pelmora::shell
