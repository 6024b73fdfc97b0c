/*
 * Shows native file choosers and hands paths and addresses to the desktop's default programs. The
 * three pickers share one routine that runs the dialog through the main thread and returns local
 * paths, with an empty list when nothing was chosen. The opener turns paths into URIs and launches
 * them, reporting a failure as a CommandError; revealing a file asks the file manager over D-Bus
 * first.
 */
#include "shell/gtk_services.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "app/command_error.h"
#include "shell/ipc_policy.h"
#include "shell/main_thread.h"
#include "shell/scripted_dialogs.h"
#include "shell/start_look.h"
#include "shell/web_engine.h"
#include "support/gobject_ptr.h"

namespace pelmora::shell {

namespace {

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const auto& ext : filter.extensions) {
      // "pdf" becomes "*.pdf", while "*" stays a pattern that matches every name.
      gtk_file_filter_add_pattern(f, ext == "*" ? "*" : ("*." + ext).c_str());
    }
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, f);
  }
}

std::vector<std::filesystem::path> run_chooser(const std::string& title, GtkFileChooserAction action,
                                               const std::vector<FileFilter>& filters, bool multiple,
                                               const std::string& suggested) {
  std::vector<std::filesystem::path> chosen;
#ifdef PELMORA_TESTING
  if (auto answer = scripted_dialog_answer(title)) return *answer;
#endif
  // `chosen` is filled by reference and returned right after, so the lambda has to be finished by
  // the time run_on_main returns.
  run_on_main([&] {
    take_page_theme_in_toolkit();
    GObjectPtr<GtkFileChooserNative> dialog(
        gtk_file_chooser_native_new(title.c_str(), nullptr, action, nullptr, nullptr));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (!suggested.empty()) gtk_file_chooser_set_current_name(chooser, suggested.c_str());
    }
    add_filters(chooser, filters);
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_files(chooser);
      for (GSList* it = files; it; it = it->next) {
        // Null for a file with no local path, such as some remote locations; it is left out of the
        // result.
        GCharPtr path(g_file_get_path(G_FILE(it->data)));
        if (path) chosen.emplace_back(path.get());
      }
      g_slist_free_full(files, g_object_unref);
    }
  });
  return chosen;
}

void launch_uri(const std::string& uri) {
  GError* error = nullptr;
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  leave_out_web_engine_environment(context.get());
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &error)) {
    // Copied before the error that owns the message is cleared.
    std::string text = error ? error->message : "sin detalle";
    g_clear_error(&error);
    throw CommandError(text);
  }
}

}  // namespace

std::vector<std::filesystem::path> GtkDialogs::pick_files(const std::string& title,
                                                          const std::vector<FileFilter>& filters, bool multiple) {
  return run_chooser(title, GTK_FILE_CHOOSER_ACTION_OPEN, filters, multiple, {});
}

std::optional<std::filesystem::path> GtkDialogs::pick_save(const std::string& title, const std::string& suggested_name,
                                                           const std::vector<FileFilter>& filters) {
  auto chosen = run_chooser(title, GTK_FILE_CHOOSER_ACTION_SAVE, filters, false, suggested_name);
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

std::optional<std::filesystem::path> GtkDialogs::pick_folder(const std::string& title) {
  auto chosen = run_chooser(title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, false, {});
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

void GtkOpener::open_path(const std::filesystem::path& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GCharPtr uri(g_file_get_uri(file.get()));
  launch_uri(uri.get());
}

void GtkOpener::open_url(const std::string& url) {
  if (!opener_url_allowed(url)) throw CommandError("El abridor no admite esa dirección: " + url);
  launch_uri(url);
}

void GtkOpener::reveal(const std::filesystem::path& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GCharPtr uri(g_file_get_uri(file.get()));
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  bool shown = false;
  if (bus) {
    // The null ends the array: the "^as" format reads strings up to it.
    const char* uris[] = {uri.get(), nullptr};
    // Waits 3000 ms at most. A timeout, an absent file manager or an error reply all give null,
    // and the parent folder is opened instead.
    GVariant* answer = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    shown = answer != nullptr;
    if (answer) g_variant_unref(answer);
    g_clear_error(&error);
  }
  if (!shown) open_path(path.parent_path());
}

}  // namespace pelmora::shell
