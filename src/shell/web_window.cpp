#include "shell/web_window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "shell/context_menu.h"
#include "shell/gtk_shell.h"
#include "shell/ipc_policy.h"
#include "shell/request_parts.h"
#include "shell/start_look.h"
#include "shell/start_trace.h"
#include "shell/web_engine.h"
#include "support/paths.h"

namespace pelmora::shell {

namespace {

// The bridge marker, only in top-level documents of our origin.
std::string marker_script(const std::string& key, const std::string& label, const std::string& holidays) {
  Json marker{{"key", key}, {"label", label}, {"holidays", holidays}};
  return "(function(){if(window.top!==window||location.protocol!=='pelmora:')return;"
         "Object.defineProperty(window,'__PELMORA__',{value:Object.freeze(" +
         marker.dump(-1, ' ', true) + "),writable:false,configurable:false});})();";
}

// The opener's link script: a primary click on a link meant for a new window
// (target _blank, or Ctrl/Shift) with a web, mail or phone address goes to the system.
std::string link_script(const std::string& key) {
  return "(function(){if(window.top!==window)return;var KEY=" + Json(key).dump() +
         ";window.addEventListener('click',function(e){"
         "if(e.defaultPrevented||e.button!==0||e.metaKey||e.altKey)return;"
         "var path=e.composedPath?e.composedPath():[],a=null;"
         "for(var i=0;i<path.length;i++){var "
         "n=path[i];if(n&&n.nodeName&&String(n.nodeName).toUpperCase()==='A'){a=n;break;}}"
         "if(!a)return;var href=a.href;if(!href)return;"
         "if(a.target!=='_blank'&&!e.ctrlKey&&!e.shiftKey)return;"
         "var url;try{url=new URL(href);}catch(_){return;}"
         "if(['http:','https:','mailto:','tel:'].indexOf(url.protocol)<0)return;"
         "e.preventDefault();"
         "window.webkit.messageHandlers.pelmora.postMessage({cmd:'opener:open_url',args:{url:url.href},key:KEY})"
         ".catch(function(){});"
         "},false);})();";
}

bool remembered_start_look_dark() {
  try {
    return start_look_is_dark(start_look_file());
  } catch (const std::exception&) {
    return true;
  }
}

// The main window's theme: for the toolkit's own parts, and for the next start's first draw.
void keep_start_look(const Json& args) {
  auto dark = args.find("dark");
  if (dark == args.end() || !dark->is_boolean()) return;
  note_page_theme(dark->get<bool>());
  try {
    paths::ensure_config_dir();
    remember_start_look(start_look_file(), dark->get<bool>());
  } catch (const std::exception&) {
    // Only the next start's first colour depends on it.
  }
}

void add_top_frame_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The text of a string property; none when there is no such string.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return std::nullopt;
  JSCValue* property = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(property)) {
    char* chars = jsc_value_to_string(property);
    if (chars) text = chars;
    g_free(chars);
  }
  g_object_unref(property);
  return text;
}

// A request piece's text is taken out of the message before the rest is read as
// JSON: it is converted once, never written out and parsed again on the main loop.
std::optional<std::string> take_piece_text(JSCValue* message) {
  if (string_property(message, "cmd") != kRequestPartCommand) return std::nullopt;
  JSCValue* args = jsc_value_object_get_property(message, "args");
  auto text = string_property(args, "text");
  if (jsc_value_is_object(args)) jsc_value_object_delete_property(args, "text");
  g_object_unref(args);
  return text;
}

// Answers are made in the message's own script context, kept until the answer goes: with
// a context of our own beside WebKit's, JSC crashed as WebKit tore its context down. Their
// characters beyond ASCII go as escapes where that keeps JSC's string at a byte a character,
// and the text goes in as bytes: JSC copies ASCII bytes as they are, where from a C string it
// turns the whole text into UTF-16 first.
void answer_now(JSCContext* js, WebKitScriptMessageReply* reply, std::string envelope) {
  escape_beyond_ascii(envelope);
  GBytes* bytes = g_bytes_new_static(envelope.data(), envelope.size());  // read before the call returns
  JSCValue* answer = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

std::function<void(std::string)> answer_later(WebWindow& window, JSCContext* js, WebKitScriptMessageReply* reply) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  GtkShell* shell = window.shell;
  std::string label = window.label;
  uint64_t serial = window.serial;
  return [shell, label, serial, js, reply](std::string envelope) {
    if (WebWindow* alive = shell->live_window(label, serial)) {  // a closed window gets nothing
      // Tens of megabytes in one string bring JSC down: large answers go in parts.
      answer_now(js, reply, shell->hand_out_reply(*alive, std::move(envelope)));
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
}

// A part of an answer still being made: given when the worker has made it. An empty
// part ends the answer; a failure part way rejects the page's request with its text.
StreamedReplies::Waiter part_later(WebWindow& window, JSCContext* js, WebKitScriptMessageReply* reply) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  GtkShell* shell = window.shell;
  std::string label = window.label;
  uint64_t serial = window.serial;
  return [shell, label, serial, js, reply](StreamedReplies::Answer answer) {
    using Kind = StreamedReplies::Answer::Kind;
    if (shell->live_window(label, serial)) {  // a closed window gets nothing
      if (answer.kind == Kind::part || answer.kind == Kind::end) {
        answer_now(js, reply, std::move(answer.text));
      } else {
        const std::string text = answer.kind == Kind::failed ? answer.text : "Respuesta no disponible";
        webkit_script_message_reply_return_error_message(reply, text.c_str());
      }
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  GtkShell& shell = *window->shell;
  JSCContext* js = jsc_value_get_context(value);
  std::optional<std::string> piece_text = take_piece_text(value);
  char* text = jsc_value_to_json(value, 0);
  std::string json = text ? text : "";
  g_free(text);
  replace_lone_surrogate_escapes(json);
  Json message = json.empty() ? Json() : Json::parse(json, nullptr, false);
  const char* uri = webkit_web_view_get_uri(window->view);
  std::string document = uri ? uri : "";
  // WebKitGTK does not say which frame posted: the key is only ever placed in the
  // top-level document, and the document checked here is the top-level one.
  auto accepted = accept_ipc(std::move(message), shell.options().channel_key, document, true);
  if (!accepted) {
    answer_now(js, reply, reply_envelope_error(kRefused));
    return TRUE;
  }
  // The shell's own requests below, never program commands.
  if (accepted->cmd == kStartLookCommand) {
    if (window->label == "main") keep_start_look(accepted->args);
    answer_now(js, reply, reply_envelope_ok(nullptr));
    return TRUE;
  }
  if (accepted->cmd == kReplyPartCommand) {
    if (shell.is_streamed_reply(accepted->args)) {
      shell.take_streamed_part(*window, accepted->args, part_later(*window, js, reply));
      return TRUE;
    }
    if (auto part = shell.take_reply_part(*window, accepted->args)) {
      answer_now(js, reply, std::move(*part));
    } else {
      webkit_script_message_reply_return_error_message(reply, "Respuesta no disponible");
    }
    return TRUE;
  }
  if (accepted->cmd == kRequestPartCommand) {
    if (!piece_text) {
      answer_now(js, reply, reply_envelope_error(kRequestBroken));
      return TRUE;
    }
    auto step = shell.take_request_part(*window, accepted->args, std::move(*piece_text));
    if (auto* joined = std::get_if<RequestParts::Joined>(&step)) {
      shell.handle_request_text(*window, std::move(joined->cmd), std::move(joined->args_text),
                                answer_later(*window, js, reply));
    } else if (auto* refused = std::get_if<RequestParts::Refused>(&step)) {
      answer_now(js, reply, reply_envelope_error(refused->error));
    } else {
      answer_now(js, reply, reply_envelope_ok(nullptr));
    }
    return TRUE;
  }
  shell.handle_message(*window, Json{{"cmd", accepted->cmd}, {"args", std::move(accepted->args)}},
                       answer_later(*window, js, reply));
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Only here does WebKitGTK say which frame: the main frame's document must be ours.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
        (!uri || !navigation_allowed(uri, true))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // The decision does not tell frames apart here: inert frame documents are let
  // through, anything that would leave our origin is stopped. The main frame is held
  // to our origin by the response check above and the address watch.
  if (!uri || !navigation_allowed(uri, false)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A list's menu and a file chooser are the toolkit's: they take the page's theme as they open,
// and WebKit then shows them as it would.
gboolean on_option_menu(WebKitWebView*, WebKitOptionMenu*, GdkEvent*, GdkRectangle*, gpointer) {
  take_page_theme_in_toolkit();
  return FALSE;
}

gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer) {
  take_page_theme_in_toolkit();
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  // TRUE keeps the window: the main window's hook or a compose page decides.
  return window->shell->handle_close_request(*window) ? TRUE : FALSE;
}

// The main window's view shows from its first document on: before, the web process would paint an
// empty page in the colour the window already has, a full repaint of the window for nothing. Shown
// after the window, it takes the focus GTK gave nothing when the window was mapped.
void show_view(WebWindow& window) {
  GtkWidget* view = GTK_WIDGET(window.view);
  if (gtk_widget_get_visible(view)) return;
  gtk_widget_show(view);
  if (!gtk_window_get_focus(GTK_WINDOW(window.window))) gtk_widget_grab_focus(view);
}

// A new document, or none after a crash, has not asked to answer close requests, and holds
// none of the old one's SQL transactions.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  if (window->label == "main") {
    static const char* const kSteps[] = {"main page: load started", "main page: redirected", "main page: committed",
                                         "main page: finished"};
    trace_start_step(kSteps[event]);
  }
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) show_view(*window);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  window->shell->forget_close_veto(window->label);
  window->shell->end_held_transactions(window->label);
}

// Documents that load without a response (about:blank) are caught when the main frame's
// address changes: the window goes back to its own page.
void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || navigation_allowed(uri, true)) return;
  webkit_web_view_stop_loading(view);
  webkit_web_view_load_uri(view, window->home_uri.c_str());
}

void on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  show_view(*window);
  window->shell->forget_close_veto(window->label);
  window->shell->end_held_transactions(window->label);
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->shell->handle_destroyed(*window);
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  if (window->last_press) gdk_event_free(window->last_press);
  window->last_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

// A window manager sends many configure events during a drag; the position counts
// once none has come for a moment.
gboolean report_settled_position(gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  w->settle_timer = 0;
  w->page_drag = false;
  if (!w->on_moved) return G_SOURCE_REMOVE;
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
  int scale = std::max(1, gtk_widget_get_scale_factor(w->window));
  w->on_moved(x * scale, y * scale);
  return G_SOURCE_REMOVE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  if (!w->page_drag) return FALSE;
  if (w->settle_timer) g_source_remove(w->settle_timer);
  w->settle_timer = g_timeout_add(250, report_settled_position, w);
  return FALSE;
}

void on_screen_changed(GtkWidget* widget, GdkScreen*, gpointer) {
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget));
  if (visual) gtk_widget_set_visual(widget, visual);
}

}  // namespace

std::string page_uri(const std::string& url) {
  if (is_our_document(url)) return url;
  std::string path = url;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return std::string(kOriginPrefix) + path;
}

void build_web_window(WebWindow& w, const WindowSpec& spec, double scale, bool automation) {
  GtkShell& shell = *w.shell;
  w.content = webkit_user_content_manager_new();
  add_top_frame_script(w.content,
                       marker_script(shell.options().channel_key, spec.label, shell.options().holidays_origin));
  add_top_frame_script(w.content, link_script(shell.options().channel_key));
  const bool main_window = spec.label == "main";
  if (main_window) add_top_frame_script(w.content, start_look_script(shell.options().channel_key));
  webkit_user_content_manager_register_script_message_handler_with_reply(w.content, "pelmora", nullptr);
  g_signal_connect(w.content, "script-message-with-reply-received::pelmora", G_CALLBACK(on_script_message), &w);

  WebKitSettings* settings = new_page_settings();
  w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context(), "user-content-manager",
                                        w.content, "settings", settings, "is-controlled-by-automation",
                                        automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
  g_signal_connect(w.view, "create", G_CALLBACK(on_create), &w);
  g_signal_connect(w.view, "button-press-event", G_CALLBACK(on_button_press), &w);
  g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), &w);
  g_signal_connect(w.view, "notify::uri", G_CALLBACK(on_uri_changed), &w);
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_gone), &w);
  g_signal_connect(w.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(w.view, "show-option-menu", G_CALLBACK(on_option_menu), nullptr);
  g_signal_connect(w.view, "run-file-chooser", G_CALLBACK(on_file_chooser), nullptr);

  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(w.window);
  gtk_window_set_title(win, spec.title.c_str());
  gtk_window_set_default_size(win, spec.width, spec.height);
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = spec.min_width;
    hints.min_height = spec.min_height;
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(win, !spec.frameless);
  gtk_window_set_resizable(win, spec.resizable);
  gtk_window_set_keep_above(win, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(win, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(win, spec.skip_taskbar);
  if (!spec.focused) {
    gtk_window_set_focus_on_map(win, FALSE);
  }
  if (spec.x && spec.y) {
    double s = scale > 0 ? scale : 1.0;
    gtk_window_move(win, static_cast<int>(std::lround(*spec.x / s)), static_cast<int>(std::lround(*spec.y / s)));
  } else {
    gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  }
  if (spec.transparent) {
    gtk_widget_set_app_paintable(w.window, TRUE);
    on_screen_changed(w.window, nullptr, nullptr);
    g_signal_connect(w.window, "screen-changed", G_CALLBACK(on_screen_changed), nullptr);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w.view, &clear);
  }
  if (main_window) paint_start_background(w.window, w.view, remembered_start_look_dark());
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), &w);
  g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), &w);
  g_signal_connect(w.window, "window-state-event", G_CALLBACK(on_window_state), &w);
  g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), &w);

  w.home_uri = page_uri(spec.url);
  if (main_window) trace_start_step("main page: load_uri");
  webkit_web_view_load_uri(w.view, w.home_uri.c_str());
  if (main_window) trace_start_step("main page: load_uri returned");
  if (!main_window) gtk_widget_show(GTK_WIDGET(w.view));
  if (spec.visible) {
    gtk_widget_show(w.window);
    if (spec.focused) gtk_window_present(win);
  }
}

void begin_move_drag(WebWindow& w) {
  if (!w.last_press) return;
  w.page_drag = true;
  auto* press = reinterpret_cast<GdkEventButton*>(w.last_press);
  gtk_window_begin_move_drag(GTK_WINDOW(w.window), static_cast<int>(press->button), static_cast<int>(press->x_root),
                             static_cast<int>(press->y_root), press->time);
}

bool begin_resize_drag(WebWindow& w, const std::string& edge) {
  static const std::pair<const char*, GdkWindowEdge> kEdges[] = {{"North", GDK_WINDOW_EDGE_NORTH},
                                                                 {"South", GDK_WINDOW_EDGE_SOUTH},
                                                                 {"West", GDK_WINDOW_EDGE_WEST},
                                                                 {"East", GDK_WINDOW_EDGE_EAST},
                                                                 {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
                                                                 {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
                                                                 {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
                                                                 {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST}};
  for (const auto& [name, value] : kEdges) {
    if (edge != name) continue;
    if (!w.last_press) return true;
    auto* press = reinterpret_cast<GdkEventButton*>(w.last_press);
    gtk_window_begin_resize_drag(GTK_WINDOW(w.window), value, static_cast<int>(press->button),
                                 static_cast<int>(press->x_root), static_cast<int>(press->y_root), press->time);
    return true;
  }
  return false;
}

}  // namespace pelmora::shell
