/*
 * Carries the light or dark theme from one run to the next and into the toolkit. A script built
 * here posts the page's theme, a one-word file stores it, and the window and web view get a
 * matching background. Within a run the reported theme sits in one variable, empty until the first
 * report.
 */
#include "shell/start_look.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "support/json.h"
#include "support/paths.h"

namespace pelmora::shell {

namespace {

constexpr const char* kLight = "light";
constexpr const char* kDark = "dark";

// The colours of the start look in index.html.
constexpr GdkRGBA kLightBackground{0.961, 0.961, 0.957, 1};                // oklch(97% 0.001 106.424)
constexpr GdkRGBA kDarkBackground{14 / 255.0, 18 / 255.0, 36 / 255.0, 1};  // #0e1224

// The theme the page last reported; main thread only.
std::optional<bool> page_dark;

}  // namespace

std::string start_look_script(const std::string& key) {
  // `told` starts as null, so the first tell() always posts; later class changes that leave dark
  // as it was post nothing.
  return "(function(){if(window.top!==window||location.protocol!=='pelmora:')return;"
         "var root=document.documentElement;if(!root)return;var KEY=" +
         Json(key).dump() +
         ";var theme=null;try{theme=localStorage.getItem('pelmora.theme');}catch(e){}"
         "root.classList.toggle('dark',theme!=='light');root.setAttribute('data-start','');"
         "var told=null;function tell(){var dark=root.classList.contains('dark');if(dark===told)return;told=dark;"
         "window.webkit.messageHandlers.pelmora.postMessage({cmd:'" +
         std::string(kStartLookCommand) +
         "',args:{dark:dark},key:KEY}).catch(function(){});}"
         "tell();new MutationObserver(tell).observe(root,{attributes:true,attributeFilter:['class']});})();";
}

bool start_look_is_dark(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string word;
  in >> word;
  // A missing or empty file leaves the word empty, which counts as dark.
  return word != kLight;
}

bool remember_start_look(const std::filesystem::path& file, bool dark) {
  std::error_code ec;
  // A missing file also reads as dark, so without the exists check a first dark choice would never
  // be written.
  if (std::filesystem::exists(file, ec) && start_look_is_dark(file) == dark) return true;
  std::ofstream out(file, std::ios::trunc);
  out << (dark ? kDark : kLight) << '\n';
  // Flushing here brings out a write error before the result is taken; a failed open shows too.
  return static_cast<bool>(out.flush());
}

std::filesystem::path start_look_file() { return paths::config_dir() / "start-look"; }

void note_page_theme(bool dark) { page_dark = dark; }

void take_page_theme_in_toolkit() {
  GtkSettings* settings = gtk_settings_get_default();
  // Until a page has reported, the toolkit keeps its own setting.
  if (!page_dark || !settings) return;
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  if (static_cast<bool>(dark) != *page_dark) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", static_cast<gboolean>(*page_dark), nullptr);
  }
}

void paint_start_background(GtkWidget* window, WebKitWebView* view, bool dark) {
  const GdkRGBA& colour = dark ? kDarkBackground : kLightBackground;
  webkit_web_view_set_background_color(view, &colour);
  GtkCssProvider* css = gtk_css_provider_new();
  gchar* rgba = gdk_rgba_to_string(&colour);
  std::string rule = std::string("window { background-color: ") + rgba + "; }";
  g_free(rgba);
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference to the provider.
  g_object_unref(css);
}

}  // namespace pelmora::shell
