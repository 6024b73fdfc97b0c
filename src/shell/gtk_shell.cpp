/*
 * Runs the GTK main loop as a single instance and keeps the program's web windows. Registering the
 * application builds the web context, the first activation opens the main window, and later ones
 * go to a hook. Page calls enter at handle_message, wait in one of two ordered queues, and are
 * routed to a service, a worker or the dispatcher; worker results come back through the main loop.
 * Windows sit in a map by label until their widget is destroyed, when the state held for them is
 * dropped too. Methods that touch GTK from outside hop to the main thread first.
 */
#include "shell/gtk_shell.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "app/args.h"
#include "app/command_error.h"
#include "shell/accessibility_bus.h"
#include "shell/gtk_language.h"
#include "shell/gtk_services.h"
#include "shell/ipc_policy.h"
#include "shell/main_thread.h"
#include "shell/notifications.h"
#include "shell/start_trace.h"
#include "shell/tray.h"
#include "shell/web_window.h"
#include "support/gobject_ptr.h"
#include "support/paths.h"

#ifdef PELMORA_TESTING
#include "shell/testing_bus.h"
#endif

// glibc's count of loaded catalogues: raising it makes gettext drop the texts it cached.
extern "C" int _nl_msg_cat_cntr;

namespace pelmora::shell {

namespace {

// Grows with each window added, so a label used again comes with a different serial.
uint64_t next_serial = 1;

// Serves the embedded page under our origin, with the policy on HTML files.
void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "";
  const char* host = nullptr;
  if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)) {
    host = g_uri_get_host(uri);
    bool ours = host && std::string_view(host) == kHost;
    // `host` points into `uri` and is not valid after this; the verdict is already in `ours`.
    g_uri_unref(uri);
    if (!ours) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
  }
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  // The leading slashes are gone by now: "/index.html" is looked up as "index.html". With no page
  // source set, each path counts as not found.
  std::optional<PageResponse> file = shell->options().pages ? shell->options().pages(path) : std::nullopt;
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes move to a heap string that the GBytes points at without copying. Its free function
  // deletes the string when the last reference goes, which may be well after this handler returns.
  auto* owned = new std::string(std::move(file->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), file->mime.c_str());
  // Our own headers replace the response's: the type goes in them as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", file->mime.c_str());
  if (!file->csp.empty()) soup_message_headers_append(headers, "Content-Security-Policy", file->csp.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
  // The stream holds its own reference to the bytes, so this gives up just the one made here.
  g_bytes_unref(bytes);
}

#ifdef PELMORA_TESTING
// WebKitWebDriver asks for a view of its own: a window labelled "automation".
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<GtkShell*>(data)->create_automation_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Pelmora");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}
#endif

void on_startup(GApplication*, gpointer data) { static_cast<GtkShell*>(data)->handle_startup(); }
void on_activate(GApplication*, gpointer data) { static_cast<GtkShell*>(data)->handle_activate(); }

// The connection is the whole message: nothing is read from it, and a knock counts as an
// activation.
gboolean on_fallback_incoming(GSocketService*, GSocketConnection*, GObject*, gpointer data) {
  static_cast<GtkShell*>(data)->handle_activate();
  return FALSE;
}

// Every window wears the program's icon. The drawn copies installed beside the SVG are read
// when there are: asking GTK for the icon by name reads the SVG, whose renderer (librsvg)
// takes about 6 MiB of the program's private memory for the one icon.
void set_default_window_icon(const std::filesystem::path& icon_file) {
  GList* images = nullptr;
  for (int size : {16, 22, 24, 32, 48, 64, 128}) {
    const auto drawn = program_icon_drawn(icon_file, size);
    // A size with no drawn copy, or whose file does not load, is skipped; the icon by name is used
    // when not one image was read.
    if (!drawn) continue;
    if (GdkPixbuf* image = gdk_pixbuf_new_from_file(drawn->c_str(), nullptr)) images = g_list_append(images, image);
  }
  if (!images) {
    gtk_window_set_default_icon_name(kProgramIconName);
    return;
  }
  gtk_window_set_default_icon_list(images);
  // GTK keeps its own references to the images, so the list and the references taken here can go.
  g_list_free_full(images, g_object_unref);
}

std::filesystem::path runtime_dir() {
  const char* dir = g_getenv("XDG_RUNTIME_DIR");
  // An empty variable is treated like an unset one, and GLib's choice of folder is used.
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(g_get_user_runtime_dir());
}

}  // namespace

GtkShell::GtkShell(ShellOptions options) : options_(std::move(options)) {}

GtkShell::~GtkShell() {
  tray_.reset();
  notifications_.reset();
  if (fallback_service_) {
    g_socket_service_stop(G_SOCKET_SERVICE(fallback_service_));
    g_object_unref(fallback_service_);
  }
  // Closing the descriptor also lets go of the lock, so a later start can claim the instance.
  if (fallback_lock_fd_ >= 0) ::close(fallback_lock_fd_);
  if (context_) g_object_unref(context_);
  if (app_) g_object_unref(app_);
  if (stale_replies_timer_) g_source_remove(stale_replies_timer_);
  if (stale_streams_timer_) g_source_remove(stale_streams_timer_);
  if (stale_requests_timer_) g_source_remove(stale_requests_timer_);
}

// Returns 101 when the display cannot be opened or the registration fails, 0 when another instance
// takes over this start, and otherwise the code given to exit() or, without one, the loop's own
// status.
int GtkShell::run() {
  mark_main_thread();
  wake_accessibility_bus();  // meanwhile GTK starts
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "no se pudo iniciar Pelmora: no se pudo abrir la pantalla" << std::endl;
    return 101;
  }
  trace_start_step("gtk initialised");
  app_ = gtk_application_new(options_.app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
  GError* error = nullptr;
  // Registering ahead of g_application_run settles whether this process is the primary instance.
  // On the primary it also emits "startup", so the web context exists before the loop begins.
  if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
    std::cerr << "no se pudo iniciar Pelmora: " << (error ? error->message : "sin detalle") << std::endl;
    g_clear_error(&error);
    return 101;
  }
  if (g_application_get_is_remote(G_APPLICATION(app_))) {
    trace_start_step("another instance holds the name: activated it, ending");
    g_application_activate(G_APPLICATION(app_));  // the running one brings its window forward
    // The activation is sent without waiting; see it out before this process ends.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return 0;
  }
  // With a bus connection the bus has already decided which process is the instance; the lock file
  // is tried when there is none.
  if (!g_application_get_dbus_connection(G_APPLICATION(app_)) && !claim_fallback_instance()) {
    trace_start_step("another instance holds the lock file: knocked, ending");
    return 0;
  }
  // With no arguments passed on, GApplication activates itself here, and that first activation
  // opens the main window.
  int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
  // Waits until the loop has ended. A successful relaunch replaces this process, so the return
  // below is reached when none was asked for or when it failed.
  if (relaunch_) relaunch_self();
  return exiting_ ? exit_code_ : status;
}

void GtkShell::set_relaunch_program(const std::filesystem::path& program) {
  // relaunch_self reads the path under the same mutex, so it can be set from another thread.
  std::lock_guard lock(relaunch_mutex_);
  relaunch_program_ = program.string();
}

void GtkShell::relaunch_self() {
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_))) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);  // gives up the name now
  }
  if (fallback_lock_fd_ >= 0) {
    ::close(fallback_lock_fd_);
    // Keeps the destructor from closing the same descriptor number again if the exec fails and
    // this process goes on to its end.
    fallback_lock_fd_ = -1;
  }
  // execv discards whatever stdio still has buffered, so it is written out first.
  std::fflush(nullptr);
  std::string program;
  {
    std::lock_guard lock(relaunch_mutex_);
    // /proc/self/exe leads to the file this process runs from; a path given to
    // set_relaunch_program takes its place.
    program = relaunch_program_.empty() ? "/proc/self/exe" : relaunch_program_;
  }
  // The program's path is the sole argument: the new process does not get the arguments this one
  // was started with.
  char* argv[] = {program.data(), nullptr};
  ::execv(program.c_str(), argv);
  std::cerr << "No se pudo volver a abrir Pelmora: " << std::strerror(errno) << std::endl;
}

// Without a session bus the instance is a lock in the runtime folder, and a
// second start knocks on a socket beside it.
bool GtkShell::claim_fallback_instance() {
  std::filesystem::path dir = runtime_dir();
  std::string lock_path = (dir / (options_.app_id + ".lock")).string();
  std::string socket_path = (dir / (options_.app_id + ".sock")).string();
  fallback_lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // LOCK_NB makes a held lock fail at once instead of waiting for it. The kernel drops the lock
  // when its holder ends, so a lock file left on disk does not block a new start; it is the lock
  // that counts, not the file.
  if (fallback_lock_fd_ >= 0 && ::flock(fallback_lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    GObjectPtr<GSocketClient> client(g_socket_client_new());
    GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path.c_str()));
    // Connecting is all the running instance needs to come forward. Whether or not it succeeds,
    // the result is false, because the lock belongs to another process.
    GObjectPtr<GSocketConnection> knock(
        g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, nullptr));
    if (knock) g_io_stream_close(G_IO_STREAM(knock.get()), nullptr, nullptr);
    return false;
  }
  ::unlink(socket_path.c_str());
  // The old socket file has to be gone by now: binding to a path that exists fails, and an
  // instance that ended abruptly leaves its file behind.
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path.c_str());
  if (g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr)) {
    g_signal_connect(service, "incoming", G_CALLBACK(on_fallback_incoming), this);
    g_socket_service_start(service);
    fallback_service_ = service;
  } else {
    // Failing to listen does not stop the start: the program runs on as the instance, but a second
    // start has no socket to knock on.
    g_object_unref(service);
  }
  g_object_unref(address);
  return true;
}

void GtkShell::build_context() {
  std::filesystem::path data = std::filesystem::path(g_get_user_data_dir()) / options_.app_id / "webview";
  std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / options_.app_id / "webview";
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  // Handlers and scheme settings belong to this one context, so they are put in place here, before
  // the first activation opens a window that loads a page from the scheme.
  context_ = webkit_web_context_new_with_website_data_manager(manager.get());
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context_, std::string(kScheme).c_str(), on_page_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kScheme).c_str());
#ifdef PELMORA_TESTING
  webkit_web_context_set_automation_allowed(context_, TRUE);
  g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
#endif
}

void GtkShell::handle_startup() {
  trace_start_step("instance registered");
  build_context();
  // With no target given, the event goes to all open windows, and `id` tells the pages which
  // notification it concerns.
  notifications_ = std::make_unique<Notifications>(options_.product, [this](int64_t id) {
    emit_from("native", std::nullopt, "notification:action", Json{{"id", id}, {"actionId", "tap"}});
  });
#ifdef PELMORA_TESTING
  export_testing_bus(*this, G_APPLICATION(app_));
#endif
  trace_start_step("web context made");
}

void GtkShell::handle_activate() {
  // A later activation comes from a second start of the program, over the bus or through the
  // fallback socket. It goes to the hook, and does nothing if there is no hook.
  if (started_) {
    if (hooks_.second_instance) hooks_.second_instance();
    return;
  }
  // Set before the window is built, so an activation that arrives meanwhile goes to the hook and
  // does not try to open the main window again.
  started_ = true;
  g_application_hold(G_APPLICATION(app_));  // a hidden main window keeps the program alive
  // The start: WebKit's processes launch before the main window shows, so they start while
  // the window is drawn.
  // Every window, and the tray, wear the program's own icon when it is installed.
  if (auto icon = program_icon_file()) {
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), icon_theme_folder(*icon).c_str());
    set_default_window_icon(*icon);
  }
  open_window(options_.main_window);
  trace_start_step("main window shown");
  // Runs once the main window is in the map, so the hook can already reach it by label.
  if (hooks_.setup) hooks_.setup();
  trace_start_step("setup done");
}

// An empty result means the tray is up. Otherwise the text says why not, taken from the host check
// or from the exception the Tray constructor threw, and tray_ is left as it was.
std::optional<std::string> GtkShell::create_tray() {
  std::string why;
  if (!status_notifier_host_present(why)) return why;
  try {
    tray_ = std::make_unique<Tray>(
        [this](const std::string& id) {
          if (hooks_.tray_menu) hooks_.tray_menu(id);
        },
        [this] { show_main_window(); }, program_icon_file());
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

bool GtkShell::window_alive(const std::string& label, uint64_t serial) { return live_window(label, serial); }

// A label alone does not identify a window, since another may take it after a close. A caller that
// kept label and serial 3 gets null once the label belongs to serial 4.
WebWindow* GtkShell::live_window(const std::string& label, uint64_t serial) {
  WebWindow* w = find(label);
  return w && w->serial == serial ? w : nullptr;
}

WebWindow* GtkShell::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

#ifdef PELMORA_TESTING
WebKitWebView* GtkShell::create_automation_view() {
  WindowSpec spec;
  spec.label = "automation";
  spec.url = "index.html";
  spec.title = options_.product;
  spec.width = 1280;
  spec.height = 800;
  // Destroying the former window first takes it out of the map through handle_destroyed; otherwise
  // add_window would replace the entry while its widget is still alive.
  if (WebWindow* old = find(spec.label)) gtk_widget_destroy(old->window);
  return add_window(spec, true).view;
}

WebKitWebView* GtkShell::testing_view(const std::string& label) {
  WebWindow* w = find(label);
  return w ? w->view : nullptr;
}

std::string GtkShell::testing_windows() {
  Json list = Json::array();
  for (auto& [label, w] : windows_) {
    int x = 0, y = 0, width = 0, height = 0;
    // Position and size are reported in GTK's logical pixels, unlike window_rect, which multiplies
    // them by the scale.
    gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
    const char* uri = webkit_web_view_get_uri(w->view);
    list.push_back({{"label", label},
                    {"visible", static_cast<bool>(gtk_widget_get_visible(w->window))},
                    {"active", static_cast<bool>(gtk_window_is_active(GTK_WINDOW(w->window)))},
                    {"iconified", w->iconified},
                    {"title", gtk_window_get_title(GTK_WINDOW(w->window))},
                    {"uri", uri ? uri : ""},
                    {"x", x},
                    {"y", y},
                    {"width", width},
                    {"height", height}});
  }
  return list.dump();
}
#endif

// --- Shell -------------------------------------------------------------------

void GtkShell::emit_event(const std::string& event, const Json& payload) {
  // emit_from walks windows_ and calls into the web views, and both belong to the main thread.
  run_on_main([&] { emit_from("native", std::nullopt, event, payload); });
}

void GtkShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  run_on_main([&] {
    // An unknown label is an error here, whereas emit_from passes over a target that matches no
    // window without a word.
    if (!find(label)) throw CommandError("No existe la ventana " + label + ".");
    emit_from("native", label, event, payload);
  });
}

void GtkShell::emit_from(const std::string& source, const std::optional<std::string>& target, const std::string& event,
                         const Json& payload) {
  // Built once and run in each matching window. No callback is given, so a script that fails in a
  // page is not reported back.
  std::string script = dispatch_script(event, payload, source);
  for (auto& [label, window] : windows_) {
    if (target && *target != label) continue;
    webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void GtkShell::show_main_window() {
  run_on_main([&] {
    WebWindow* main = find("main");
    if (!main) return;
    // One step for each state the window may be in: show maps a hidden one, deiconify restores a
    // minimised one, and present raises it and asks for the focus.
    gtk_widget_show(main->window);
    gtk_window_deiconify(GTK_WINDOW(main->window));
    gtk_window_present(GTK_WINDOW(main->window));
  });
}

void GtkShell::on_window_moved(const std::string& label, std::function<void(int x, int y)> handler) {
  run_on_main([&] {
    // When the window does not exist the handler is dropped; it is not kept for a window opened
    // later under that label.
    if (WebWindow* w = find(label)) w->on_moved = std::move(handler);
  });
}

std::filesystem::path GtkShell::app_data_dir() { return paths::data_dir(); }

std::filesystem::path GtkShell::app_config_dir() { return paths::config_dir(); }

bool GtkShell::window_exists(const std::string& label) {
  bool exists = false;
  run_on_main([&] { exists = find(label) != nullptr; });
  return exists;
}

void GtkShell::create_window(const WindowSpec& spec) {
  run_on_main([&] { open_window(spec); });
}

void GtkShell::open_window(const WindowSpec& spec) {
  // Both refusals come before anything is built. A window opened during the exit could miss the
  // pass that destroys them all, and a second one under the same label would push the first out of
  // the map.
  if (exiting_) throw CommandError("Pelmora se está cerrando.");
  if (find(spec.label)) throw CommandError("Ya existe una ventana " + spec.label + ".");
  add_window(spec, false);
}

WebWindow& GtkShell::add_window(const WindowSpec& spec, bool automation) {
  auto window = std::make_unique<WebWindow>();
  window->shell = this;
  window->label = spec.label;
  window->serial = next_serial++;
  WebWindow& ref = *window;
  // Goes into the map before its widgets are built, so code that runs during the build can already
  // find it. `ref` stays valid because the pointer moves and the WebWindow itself does not.
  windows_[spec.label] = std::move(window);
  build_web_window(ref, spec, scale_factor(), automation);
  gtk_application_add_window(app_, GTK_WINDOW(ref.window));
  return ref;
}

void GtkShell::show_window(const std::string& label, bool focus) {
  run_on_main([&] {
    WebWindow* w = find(label);
    if (!w) return;
    // Has to come before the show, since GTK reads it when the window is mapped.
    if (!focus) gtk_window_set_focus_on_map(GTK_WINDOW(w->window), FALSE);
    gtk_widget_show(w->window);
    if (focus) gtk_window_present(GTK_WINDOW(w->window));
  });
}

void GtkShell::hide_window(const std::string& label) {
  run_on_main([&] {
    if (WebWindow* w = find(label)) gtk_widget_hide(w->window);
  });
}

void GtkShell::place_window(const std::string& label, const Rect& physical) {
  run_on_main([&] {
    WebWindow* w = find(label);
    if (!w) return;
    // GTK counts in logical pixels, so the physical ones are divided by the scale: at scale 2, x =
    // 101 gives 50.5, which lround turns into 51. Sizes are held at 1 or more, as
    // gtk_window_resize accepts nothing smaller.
    double s = std::max(1, gtk_widget_get_scale_factor(w->window));
    gtk_window_move(GTK_WINDOW(w->window), static_cast<int>(std::lround(physical.x / s)),
                    static_cast<int>(std::lround(physical.y / s)));
    gtk_window_resize(GTK_WINDOW(w->window), std::max(1, static_cast<int>(std::lround(physical.width / s))),
                      std::max(1, static_cast<int>(std::lround(physical.height / s))));
  });
}

std::optional<Rect> GtkShell::window_rect(const std::string& label) {
  std::optional<Rect> rect;
  run_on_main([&] {
    WebWindow* w = find(label);
    if (!w) return;
    int s = std::max(1, gtk_widget_get_scale_factor(w->window));
    Rect r;
    gtk_window_get_position(GTK_WINDOW(w->window), &r.x, &r.y);
    gtk_window_get_size(GTK_WINDOW(w->window), &r.width, &r.height);
    // The reverse of place_window: at scale 2, a window at 50,40 measuring 300 by 200 is reported
    // as 100,80 and 600 by 400. A missing window leaves the result empty.
    rect = Rect{r.x * s, r.y * s, r.width * s, r.height * s};
  });
  return rect;
}

std::optional<Rect> GtkShell::primary_work_area() {
  std::optional<Rect> rect;
  run_on_main([&] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays, Wayland's among them, name no primary monitor; the first in the list stands
    // in for it.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int s = std::max(1, gdk_monitor_get_scale_factor(monitor));
    // Scaled to physical pixels, the unit place_window takes, so a position worked out from this
    // area can be passed straight to it.
    rect = Rect{area.x * s, area.y * s, area.width * s, area.height * s};
  });
  return rect;
}

double GtkShell::scale_factor() {
  // Stays at 1.0 when there is no display or no monitor to ask.
  double scale = 1.0;
  run_on_main([&] {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) scale = gdk_monitor_get_scale_factor(monitor);
  });
  return scale;
}

bool GtkShell::tray_set_visible(bool visible) {
  // Tells whether there is a tray at all, not whether it is showing: hiding an existing tray gives
  // true as well.
  bool present = false;
  run_on_main([&] {
    if (!tray_) return;
    tray_->set_visible(visible);
    present = true;
  });
  return present;
}

void GtkShell::tray_set_labels(const std::string& show, const std::string& compose, const std::string& quit) {
  run_on_main([&] {
    if (tray_) tray_->set_labels(show, compose, quit);
  });
}

void GtkShell::tray_set_status(const std::string& tooltip, const std::string& status) {
  run_on_main([&] {
    if (tray_) tray_->set_status(tooltip, status);
  });
}

void GtkShell::set_page_language(const std::string& language) {
  run_on_main([&] {
    // WebKit takes the page's tag as it is, in a null-terminated list, while gettext needs its own
    // form: for "en-GB" WebKit gets "en-GB" and LANGUAGE becomes "en_GB:en".
    const gchar* languages[] = {language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context_, languages);
    // GTK's own texts (the file chooser, the text menus) follow the page's language too:
    // gettext reads LANGUAGE on every lookup, ahead of the desktop's locale.
    const std::string gtk_languages = gettext_languages(language);
    // Under the plain "C" locale gettext ignores LANGUAGE; "C.UTF-8" is the same locale
    // without that rule, for the messages only.
    const char* messages = setlocale(LC_MESSAGES, nullptr);
    if (messages && (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0))
      setlocale(LC_MESSAGES, "C.UTF-8");
    const char* now = g_getenv("LANGUAGE");
    // Setting the same language again leaves the environment and gettext's cache as they are.
    if (!now || gtk_languages != now) {
      g_setenv("LANGUAGE", gtk_languages.c_str(), TRUE);
      ++_nl_msg_cat_cntr;  // gettext's cache of found texts holds the former language's
    }
  });
}

void GtkShell::exit_after(int code, std::chrono::milliseconds delay) {
  post_to_main([this, code, delay] {
    struct Later {
      GtkShell* shell;
      int code;
    };
    // The timer fires once. It holds a plain pointer to the shell, which therefore has to outlive
    // the delay; the last function frees the Later when GLib removes the source.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
          const auto* later = static_cast<Later*>(data);
          later->shell->exit(later->code);
          return G_SOURCE_REMOVE;
        },
        new Later{this, code}, [](gpointer data) { delete static_cast<Later*>(data); });
  });
}

void GtkShell::exit(int code) {
  post_to_main([this, code] {
    // The first exit wins: a later one changes neither the code nor the course of the shutdown.
    if (exiting_) return;
    // Raised before the windows are destroyed, so a hook that runs during their destruction cannot
    // open a new one: open_window refuses from here on.
    exiting_ = true;
    exit_code_ = code;
    // Destroying a widget leads to handle_destroyed, which erases from windows_; gathering the
    // widgets first keeps that from upsetting the loop over the map.
    std::vector<GtkWidget*> open;
    for (auto& [label, window] : windows_) open.push_back(window->window);
    for (GtkWidget* widget : open) gtk_widget_destroy(widget);
    g_application_quit(G_APPLICATION(app_));
  });
}

// --- window events -------------------------------------------------------------

bool GtkShell::handle_close_request(WebWindow& window) {
  // True means the close stops here and the window stays for now; false lets it go ahead. With no
  // close hook set, closing the main window ends the program.
  switch (vetoes_.on_request(window.label)) {
    case CloseAction::MainHook:
      if (hooks_.close_request) {
        hooks_.close_request(window.label);
      } else {
        exit(0);
      }
      return true;
    case CloseAction::AskPage:
      emit_from("native", window.label, "window:close-requested", nullptr);
      return true;
    case CloseAction::Close:
      break;
  }
  return false;
}

void GtkShell::end_held_transactions(const std::string& label) {
  // A page that has gone can no longer end its transactions, so each id still noted under its
  // label gets a batch with no statements and the rollback flag set.
  for (const std::string& id : held_owners_.take(label)) {
    const std::string args = Json{{"db", "sqlite:pelmora.db"},
                                  {"statements", Json::array()},
                                  {"transaction", {{"id", id}, {"rollback", true}}}}
                                 .dump(-1, ' ', false, Json::error_handler_t::replace);
    // In the parts' line, after any part of it still queued.
    parts_.submit([this, args](CallQueue::Done done) {
      auto sql = options_.sql;
      // `done` is called even with nothing to run; without it the line would stay busy and the
      // parts behind it would never start.
      if (!sql || !tasks_) return done();
      run_blocking(
          [sql, args] {
            try {
              sql("batch", args);
            } catch (const std::exception&) {
              // Already ended: nothing held.
            }
            return std::string();
          },
          [](std::string) {}, std::move(done));
    });
  }
}

void GtkShell::handle_destroyed(WebWindow& window) {
  std::string label = window.label;
  auto it = windows_.find(label);
  // The label may already belong to a newer window. Comparing addresses keeps the late end of an
  // old one from erasing its successor.
  if (it == windows_.end() || it->second.get() != &window) return;
  // Out of the map first, so lookups made by the code below no longer find the window, while the
  // struct itself lives until this function returns.
  std::unique_ptr<WebWindow> gone = std::move(it->second);
  windows_.erase(it);
  vetoes_.release(label);  // a later window with this label starts without one
  end_held_transactions(label);
  replies_.drop_owner(reply_owner(*gone));
  streamed_.drop_owner(reply_owner(*gone));
  requests_.drop_owner(reply_owner(*gone));
  if (gone->last_press) gdk_event_free(gone->last_press);
  // A pending timer must not outlast the struct it was set for.
  if (gone->settle_timer) g_source_remove(gone->settle_timer);
  // The view and its content manager may outlive this struct a little: cut them loose.
  g_signal_handlers_disconnect_by_data(gone->content, gone.get());
  g_signal_handlers_disconnect_by_data(gone->view, gone.get());
  g_object_unref(gone->content);
  // The hook and the event come after the cleanup: the label is free again by then, and the event
  // goes to the windows that remain.
  if (hooks_.destroyed) hooks_.destroyed(label);
  emit_from("native", std::nullopt, "window:destroyed", Json{{"label", label}});
  // The WebWindow goes here; its signal handlers went with the destroyed widgets.
}

// --- the bridge ----------------------------------------------------------------

void GtkShell::handle_message(WebWindow& window, Json message, std::function<void(std::string)> reply) {
  std::string label = window.label;
  // Both "cmd" and "args" have to be present, as `at` throws on a missing key, and "cmd" has to be
  // a string.
  std::string cmd = message.at("cmd").get<std::string>();
  // Moved, never copied, on to the worker: a save's arguments can run to tens of megabytes.
  Json args = std::move(message.at("args"));
  // Null or any other non-object becomes an empty object, so the code that reads arguments can
  // look up keys without checking first.
  if (!args.is_object()) args = Json::object();
  // Just an sql:batch with a non-null "transaction" counts as a part. Parts wait in a line of
  // their own, so they keep their order among themselves and are not held up by a call that
  // occupies the ordinary line.
  const auto transaction = cmd == "sql:batch" ? args.find("transaction") : args.end();
  const bool part = transaction != args.end() && !transaction->is_null();
  if (part && transaction->is_object()) {
    // A missing key, or a value that is not a boolean, reads as false.
    const auto flag = [&](const char* key) {
      const auto found = transaction->find(key);
      return found != transaction->end() && found->is_boolean() && found->get<bool>();
    };
    // A non-empty id is noted under the window's label, along with whether this part ends the
    // transaction. One still open when the window goes is rolled back by end_held_transactions.
    const auto id = transaction->find("id");
    if (id != transaction->end() && id->is_string() && !id->get<std::string>().empty())
      held_owners_.noted(label, id->get<std::string>(), flag("last") || flag("rollback"));
  }
  (part ? parts_ : queue_)
      .submit([this, label, cmd, args = std::move(args), reply = std::move(reply)](CallQueue::Done done) mutable {
        route(label, cmd, std::move(args), std::move(reply), std::move(done));
      });
}

// Runs `work` on a worker; the answer and the end of the call come back to the main loop.
void GtkShell::run_blocking(std::function<std::string()> work, std::function<void(std::string)> reply,
                            CallQueue::Done done) {
  // tasks_ must be set, which the callers check beforehand. `work` has to turn its own failures
  // into an envelope: a throw would skip the post below, and the line would stay held.
  tasks_->spawn([work = std::move(work), reply = std::move(reply), done = std::move(done)]() mutable {
    std::string envelope = work();
    escape_beyond_ascii(envelope);  // here rather than on the main loop, which then finds it done
    post_to_main([reply = std::move(reply), done = std::move(done), envelope = std::move(envelope)]() mutable {
      // The reply goes out ahead of `done`, because `done` may start the next queued call at once.
      reply(std::move(envelope));
      done();
    });
  });
}

// Each path through here either calls `done` or hands it on. One that did neither would leave the
// line held, with the calls behind it waiting for good.
void GtkShell::route(const std::string& label, const std::string& cmd, Json args,
                     std::function<void(std::string)> reply, CallQueue::Done done) {
  if (auto service = split_service_call(cmd)) {
    std::string call = service->service + ":" + service->verb;
    // The permission is asked for service and verb together, such as "window:close", and for the
    // window that calls. With no check configured, the call is refused.
    if (!options_.permitted || !options_.permitted(label, call)) {
      reply(reply_envelope_error("La ventana " + label + " no tiene permiso para " + call + "."));
      return done();
    }
    if (service->service == "sql" && tasks_) {  // statements may take a while: off the main loop, in order
      // Copied into the worker's lambda, so the worker does not reach into the shell's options
      // while it runs.
      auto sql = options_.sql;
      std::string verb = service->verb;
      return run_blocking(
          [sql, verb, args = std::move(args)] {
            try {
              if (!sql) throw CommandError("El servicio SQL no está disponible.");
              // The answer is already JSON text and goes into the envelope without being parsed.
              // Bad UTF-8 in the arguments is replaced, since the dump would otherwise throw.
              return reply_envelope_ok_text(sql(verb, args.dump(-1, ' ', false, Json::error_handler_t::replace)));
            } catch (const std::exception& e) {
              return reply_envelope_error(e.what());
            }
          },
          std::move(reply), std::move(done));
    }
    try {
      // The remaining services run right here on the main loop. What they throw becomes the page's
      // error reply, and the line is released either way.
      reply(reply_envelope_ok(call_service(label, service->service, service->verb, args)));
    } catch (const std::exception& e) {
      reply(reply_envelope_error(e.what()));
    }
    return done();
  }
  const CommandSpec* spec = find_command(cmd);
  // A known command with no dispatcher set is answered in the same way as an unknown one.
  if (!spec || !dispatcher_) {
    reply(reply_envelope_error(command_not_found(cmd)));
    return done();
  }
  if (auto refused = command_refusal(label, *spec)) {
    reply(reply_envelope_error(*refused));
    return done();
  }
  // A command that can answer in pieces is streamed when there are workers and an app handle;
  // otherwise it falls through to the ordinary paths below.
  if (spec->run_pieces && tasks_ && app_handle_)
    return stream_reply(label, *spec, std::move(args), std::move(reply), std::move(done));
  // An error comes first, then text that is already serialised, which is moved instead of built
  // again, and last the plain JSON value.
  auto envelope_of = [](Outcome outcome) {
    if (!outcome.ok) return reply_envelope_error(outcome.error);
    if (outcome.text) return reply_envelope_ok_text(std::move(*outcome.text));
    return reply_envelope_ok(outcome.value);
  };
  // The body runs on a worker but holds the line until it ends, so later calls keep their order
  // while the main loop stays free. Without workers the dispatcher below runs it.
  if (spec->kind == CommandKind::Sync && spec->blocking && tasks_) {
    App* app = app_handle_;
    return run_blocking(
        [app, spec, args = std::move(args), envelope_of] { return envelope_of(run_command(*app, *spec, args)); },
        std::move(reply), std::move(done));
  }
  // Synchronous bodies run here, dialogs included (later calls wait in the queue);
  // asynchronous ones answer later from their task.
  dispatcher_->dispatch(label, cmd, std::move(args), [reply, envelope_of](Outcome outcome) {
    std::string envelope = envelope_of(std::move(outcome));
    // The outcome may arrive on either thread. On the main one it is answered at once; elsewhere
    // the escaping is done first, on that thread, and the reply is posted to the main loop.
    if (on_main_thread()) {
      reply(std::move(envelope));
    } else {
      escape_beyond_ascii(envelope);
      post_to_main([reply, envelope = std::move(envelope)]() mutable { reply(std::move(envelope)); });
    }
  });
  // A synchronous body has finished by this point. An asynchronous one may still be running and
  // does not hold the line, so its reply can come after those of later calls.
  done();
}

Json GtkShell::call_service(const std::string& label, const std::string& service, const std::string& verb,
                            const Json& args) {
  if (service == "window") return call_window(label, verb, args);
  // The same readers, and failure texts, as the commands of the dispatcher.
  const Args a(service + ":" + verb, args);
  if (service == "event" && verb == "emit") {
    std::string event = a.text("event");
    // A missing payload is sent as null, and a missing target sends the event to every window, the
    // caller's own included.
    Json payload = args.contains("payload") ? args.at("payload") : Json();
    auto target = a.optional_text("target");
    emit_from(label, target, event, payload);  // the source is the caller, never the page's word
    return nullptr;
  }
  if (service == "sql") {
    if (!options_.sql) throw CommandError("El servicio SQL no está disponible.");
    // route gives SQL to a worker when there is one, so through route this is reached without
    // workers, and the statements then run on the main loop.
    return Json::parse(options_.sql(verb, args.dump(-1, ' ', false, Json::error_handler_t::replace)));
  }
  if (service == "opener") {
    GtkOpener opener;
    if (verb == "open_url") {
      opener.open_url(a.text("url"));
      return nullptr;
    }
    if (verb == "open_path") {
      opener.open_path(a.text("path"));
      return nullptr;
    }
    if (verb == "reveal_item") {
      opener.reveal(a.text("path"));
      return nullptr;
    }
  }
  if (service == "notification") {
    if (verb == "is_permission_granted") return notifications_->permission_granted();
    if (verb == "request_permission") return notifications_->permission_granted() ? "granted" : "denied";
    if (verb == "notify") {
      // An id that is missing or not an integer becomes 0 and is not an error.
      auto id = args.contains("id") && args.at("id").is_number_integer() ? args.at("id").get<int64_t>() : 0;
      notifications_->notify(id, a.text("title"), a.optional_text("body").value_or(""));
      return nullptr;
    }
  }
  if (service == "process") {
    if (verb == "exit") {
      exit(args.contains("code") && args.at("code").is_number_integer() ? args.at("code").get<int>() : 0);
      return nullptr;
    }
    if (verb == "relaunch") {
      // The new program starts once this one has let go of the single-instance
      // name; otherwise it would hand over to us and we would both be gone.
      relaunch_ = true;
      // The flag is read in run() after the loop has ended, and the new program is started from
      // there.
      exit(0);
      return nullptr;
    }
  }
  if (service == "app" && verb == "version") return options_.version;
  // A verb that matched none of its service's branches falls through to here too, so an unknown
  // verb and an unknown service are reported in the same form.
  throw CommandError("Servicio desconocido: " + service + ":" + verb);
}

Json GtkShell::call_window(const std::string& caller, const std::string& verb, const Json& args) {
  const Args a("window:" + verb, args);
  if (verb == "create") {
    WindowSpec spec;
    spec.label = a.text("label");
    if (spec.label.empty()) throw CommandError("Una ventana necesita una etiqueta.");
    spec.url = a.text("url");
    // A full address has to be one of our own documents; one without "://", such as "index.html",
    // is taken as a path to a page.
    if (spec.url.find("://") != std::string::npos && !is_our_document(spec.url)) {
      throw CommandError("Una ventana solo puede abrir páginas de Pelmora.");
    }
    spec.title = a.optional_text("title").value_or(options_.product);
    spec.width = static_cast<int>(a.number("width"));
    spec.height = static_cast<int>(a.number("height"));
    spec.min_width = static_cast<int>(a.optional_number("minWidth").value_or(0));
    spec.min_height = static_cast<int>(a.optional_number("minHeight").value_or(0));
    double scale = scale_factor();
    // The page gives the position in logical pixels and it is stored scaled: x = 100 at scale 2
    // becomes 200. Width and height are passed on as given, and an absent coordinate leaves the
    // spec's default.
    if (auto x = a.optional_number("x")) spec.x = static_cast<int>(std::lround(*x * scale));
    if (auto y = a.optional_number("y")) spec.y = static_cast<int>(std::lround(*y * scale));
    spec.frameless = !a.optional_boolean("decorations").value_or(true);
    spec.transparent = a.optional_boolean("transparent").value_or(false);
    spec.visible = a.optional_boolean("visible").value_or(true);
    spec.focused = a.optional_boolean("focus").value_or(true);
    spec.resizable = a.optional_boolean("resizable").value_or(true);
    create_window(spec);
    return nullptr;
  }
  // A page speaks for its own window here, whatever label it names.
  if (verb == "close_veto") {
    vetoes_.set(caller, a.boolean("enabled"));
    return nullptr;
  }
  if (verb == "drag_payload_set") {
    // Refused for an empty type or for data above 64 KiB.
    if (!drags_.put(a.text("type"), a.text("data"))) throw CommandError("El arrastre no se puede guardar.");
    return nullptr;
  }
  if (verb == "drag_payload_take") {
    // The slots are shared by all windows, so one page can take what another put aside. Taking
    // empties the slot, and a second take of the same type gives null.
    auto data = drags_.take(a.text("type"));
    return data ? Json(*data) : Json(nullptr);
  }
  // From here on a call may name another window; without a label it means the caller's own.
  std::string label = a.optional_text("label").value_or(caller);
  // Answered before the lookup below, which would turn a missing window into an error where false
  // is wanted.
  if (verb == "exists") return find(label) != nullptr;
  WebWindow* w = find(label);
  if (!w) throw CommandError("No existe la ventana " + label + ".");
  GtkWindow* win = GTK_WINDOW(w->window);
  int s = std::max(1, gtk_widget_get_scale_factor(w->window));
  if (verb == "minimize") {
    gtk_window_iconify(win);
  } else if (verb == "unminimize") {
    gtk_window_deiconify(win);
  } else if (verb == "toggle_maximize") {
    if (gtk_window_is_maximized(win)) {
      gtk_window_unmaximize(win);
    } else {
      gtk_window_maximize(win);
    }
  } else if (verb == "is_maximized") {
    return static_cast<bool>(gtk_window_is_maximized(win));
  } else if (verb == "close") {
    vetoes_.release(label);  // the page has asked already: no second request
    // Goes through a close request as the title bar does, so "main" still ends up at its hook;
    // "destroy" skips that step and is therefore refused for the main window.
    gtk_window_close(win);
  } else if (verb == "destroy") {
    if (label == "main") throw CommandError("La ventana principal no se destruye.");
    gtk_widget_destroy(w->window);
  } else if (verb == "show") {
    gtk_widget_show(w->window);
  } else if (verb == "hide") {
    gtk_widget_hide(w->window);
  } else if (verb == "focus") {
    gtk_window_present(win);
  } else if (verb == "start_dragging") {
    begin_move_drag(*w);
  } else if (verb == "start_resize_dragging") {
    if (!begin_resize_drag(*w, a.text("direction"))) throw CommandError("Borde desconocido.");
  } else if (verb == "set_size") {
    // Sizes and positions are set in logical pixels but read back in physical ones: at scale 2, a
    // width set to 400 comes back from "inner_size" as 800.
    gtk_window_resize(win, std::max(1, static_cast<int>(a.number("width"))),
                      std::max(1, static_cast<int>(a.number("height"))));
  } else if (verb == "set_position") {
    gtk_window_move(win, static_cast<int>(a.number("x")), static_cast<int>(a.number("y")));
  } else if (verb == "inner_size") {
    int width = 0, height = 0;
    gtk_window_get_size(win, &width, &height);
    return Json{{"width", width * s}, {"height", height * s}};
  } else if (verb == "outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(win, &x, &y);
    return Json{{"x", x * s}, {"y", y * s}};
  } else if (verb == "scale_factor") {
    return s;
  } else if (verb == "is_visible") {
    return static_cast<bool>(gtk_widget_get_visible(w->window));
  } else if (verb == "is_minimized") {
    return w->iconified;
  } else {
    throw CommandError("Servicio desconocido: window:" + verb);
  }
  // Verbs that act on the window end here with null; those that ask something have already
  // returned their answer.
  return nullptr;
}

}  // namespace pelmora::shell
