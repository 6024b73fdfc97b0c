#pragma once
// The main window's start look: the page draws it from index.html as soon as the file is
// parsed; before that, the window itself is painted in the same background so its first
// draw is not a foreign grey. The page's theme is remembered for the next start.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace pelmora::shell {

// The shell's own request by which the main window reports its theme ({"dark": bool}).
inline constexpr std::string_view kStartLookCommand = "@start_look";

// Marks the main window's document for its start look in the theme last chosen, and reports
// that theme (and every later change of it) with kStartLookCommand.
std::string start_look_script(const std::string& key);

// The theme remembered in `file`: dark unless it says light (dark is the page's default).
bool start_look_is_dark(const std::filesystem::path& file);
// Writes the theme when it differs from the remembered one; false when the file cannot be written.
bool remember_start_look(const std::filesystem::path& file, bool dark);
// Where the theme is remembered.
std::filesystem::path start_look_file();

// The toolkit's own parts the page cannot style (a list's open menu, a file chooser) follow the
// page's theme. The theme is noted when the page reports it and taken just before such a part
// shows: taking it reloads the toolkit's theme (about 20 ms), which most starts never need.
void note_page_theme(bool dark);
void take_page_theme_in_toolkit();

// The window and its view show the start look's background until the page paints.
void paint_start_background(GtkWidget* window, WebKitWebView* view, bool dark);

}  // namespace pelmora::shell
