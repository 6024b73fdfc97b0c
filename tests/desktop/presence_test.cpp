/*
 * Tests how the desktop's state is turned into a presence answer, at two levels. Scripted probes
 * check the mapping without any desktop, while the last test opens a real X11 window and asks the
 * window manager to activate it and make it full screen. Those requests are handled
 * asynchronously, so the real test polls until the answer changes.
 */
#include <gtest/gtest.h>

#include "desktop/presence.h"
#include "fakes/test_support.h"
// Xlib's macros (None, Bool...) must come after gtest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace pelmora {
namespace {

using testing::eventually;

// Answers each question from a public field, so a test can set up any combination, even ones a
// real desktop would hardly show.
class ScriptedProbe : public PresenceProbe {
 public:
  bool display = true, is_quiet = false, fullscreen = false;
  std::optional<std::string> app;
  bool display_available() override { return display; }
  bool quiet() override { return is_quiet; }
  bool active_window_fullscreen() override { return fullscreen; }
  std::optional<std::string> active_app() override { return app; }
};

TEST(Presence, MapsWhatTheDesktopTells) {
  struct Case {
    bool display, quiet, fullscreen;
    std::optional<std::string> app;
    Json expected;
  };
  // The rows fix the precedence: a missing display outweighs everything and also discards the app
  // name, and quiet outweighs full screen.
  const Case cases[] = {
      {false, true, true, "mpv", Json{{"state", "unknown"}, {"app", nullptr}, {"source", "windows"}}},
      {true, true, true, "mpv", Json{{"state", "quiet"}, {"app", "mpv"}, {"source", "windows"}}},
      {true, false, true, "mpv", Json{{"state", "fullscreen"}, {"app", "mpv"}, {"source", "windows"}}},
      {true, false, false, std::nullopt, Json{{"state", "accepts"}, {"app", nullptr}, {"source", "windows"}}},
  };
  for (const auto& c : cases) {
    ScriptedProbe probe;
    probe.display = c.display;
    probe.is_quiet = c.quiet;
    probe.fullscreen = c.fullscreen;
    probe.app = c.app;
    Json got = read_presence(probe);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Presence, UnknownWithoutADisplay) {
  const char* saved = std::getenv("DISPLAY");
  // The value is copied because the pointer from `getenv` may not survive `unsetenv`. It is put
  // back before the checks, and a variable that was unset stays unset.
  std::string keep = saved ? saved : "";
  unsetenv("DISPLAY");
  Json got = read_presence(desktop_presence_probe());
  if (saved) setenv("DISPLAY", keep.c_str(), 1);
  EXPECT_EQ(got["state"], "unknown");
  EXPECT_EQ(got["app"], nullptr);
}

// A real window of ours, made full screen through the window manager.
class OwnWindow {
 public:
  explicit OwnWindow(Display* d) : d_(d) {
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 200, 0, 0, 0);
    // Xlib reads properties of format 32 as an array of `long`, even where that is 64 bits wide,
    // so a 32-bit integer here would be read past its end.
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XMapWindow(d, window_);
    XFlush(d);
  }
  ~OwnWindow() {
    XDestroyWindow(d_, window_);
    XFlush(d_);
  }
  // A window manager takes such requests as client messages sent to the root window, with the
  // substructure masks selecting it as receiver. The flush matters because Xlib otherwise keeps
  // requests buffered.
  void send_wm(const char* message, long a0, long a1, long a2) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(d_, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = a0;
    e.xclient.data.l[1] = a1;
    e.xclient.data.l[2] = a2;
    XSendEvent(d_, DefaultRootWindow(d_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d_);
  }
  void activate() { send_wm("_NET_ACTIVE_WINDOW", 2, CurrentTime, 0); }  // as a pager: always honoured
  void fullscreen(bool on) {
    // In this message 1 adds the state and 0 removes it; the last zero means no second state is
    // changed.
    send_wm("_NET_WM_STATE", on ? 1 : 0, static_cast<long>(XInternAtom(d_, "_NET_WM_STATE_FULLSCREEN", False)), 0);
  }

 private:
  Display* d_;
  Window window_;
};

TEST(DesktopPresence, FullScreenWindowOfThisProgram) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) GTEST_SKIP() << "needs an X display (run through tests/servers/desktop/with-x11)";
  std::string own_name = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  {
    // The inner block ends the window's life before `XCloseDisplay`, since its destructor still
    // uses the connection.
    OwnWindow window(d);
    // The manager may not have taken the window yet: ask again until it is active.
    ASSERT_TRUE(eventually([&] {
      window.activate();
      // The app name must equal this executable's file name, which proves that the active window
      // was traced back to this process.
      return read_presence(desktop_presence_probe())["app"] == own_name;
    }));
    EXPECT_EQ(read_presence(desktop_presence_probe())["state"], "accepts");
    window.fullscreen(true);
    EXPECT_TRUE(eventually([&] { return read_presence(desktop_presence_probe())["state"] == "fullscreen"; }));
    window.fullscreen(false);
    EXPECT_TRUE(eventually([&] { return read_presence(desktop_presence_probe())["state"] == "accepts"; }));
  }
  XCloseDisplay(d);
}

}  // namespace
}  // namespace pelmora
