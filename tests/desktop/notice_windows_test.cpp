/*
 * Exercises the two notice windows, first through the pure geometry functions and then through the
 * commands, run against a fake shell that records windows, placements and events. Showing a notice
 * creates its window, places it and stores the payload; a later fit uses the stored layout to
 * resize it, and hiding clears what is pending. Answers travel to the main window as events. The
 * expected coordinates in the command tests follow from the same margins and padding that the
 * geometry tests establish.
 */
#include <gtest/gtest.h>

#include "commands/event_notices.h"
#include "commands/notices.h"
#include "desktop/notice_geometry.h"
#include "fakes/fake_app.h"

namespace pelmora {
namespace {

using testing::FakeApp;
using testing::TempDir;

TEST(NoticeGeometry, CardWidthIsReadAsAClampedInteger) {
  struct Case {
    Json payload;
    int32_t notice, invitation;
  };
  // An integer outside the range is clamped, so 100 becomes 240 or 320, and -5 does too. A
  // fraction, a string or an integer too large for a signed 64-bit value is not clamped but gives
  // the default, which is why the huge number yields 400 and not 720.
  const Case cases[] = {
      {Json::object(), 400, 560},
      {Json{{"width", 100}}, 240, 320},
      {Json{{"width", 10000}}, 720, 720},
      {Json{{"width", -5}}, 240, 320},
      {Json{{"width", 400.5}}, 400, 560},
      {Json{{"width", "wide"}}, 400, 560},
      {Json{{"width", 18446744073709551615ull}}, 400, 560},
      {Json{{"width", 500}}, 500, 500},
  };
  for (const auto& c : cases) {
    // The arguments after the payload are minimum, maximum and default; the two calls differ only
    // in minimum and default.
    EXPECT_EQ(read_card_width(c.payload, 240, 720, 400), c.notice) << c.payload.dump();
    EXPECT_EQ(read_card_width(c.payload, 320, 720, 560), c.invitation) << c.payload.dump();
  }
  // A string is handed back as written, without checking or lowering its case; anything but a
  // string gives the default corner.
  EXPECT_EQ(read_placement(Json{{"placement", "Top-Left"}}), "Top-Left");
  EXPECT_EQ(read_placement(Json{{"placement", 3}}), "bottom-right");
}

TEST(NoticeGeometry, CornersMarginsAndClamps) {
  WorkArea area{0, 0, 1920, 1040, 1.5};
  // The width gains 24 units before scaling: (400 + 24) * 1.5 = 636. The height is only scaled:
  // 200 * 1.5 = 300.
  Rect size = notice_window_size(400, 200, 1.5);
  EXPECT_EQ(size.width, 636);
  EXPECT_EQ(size.height, 300);
  struct Case {
    const char* placement;
    Point expected;
  };
  // The margin is scaled as well, 20 * 1.5 = 30. The upper-case name matches no corner and lands
  // at the bottom right.
  const Case cases[] = {
      {"top-left", {30, 30}},
      {"top-right", {1920 - 636 - 30, 30}},
      {"bottom-left", {30, 1040 - 300 - 30}},
      {"bottom-right", {1920 - 636 - 30, 1040 - 300 - 30}},
      {"TOP-LEFT", {1920 - 636 - 30, 1040 - 300 - 30}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notice_corner(area, c.placement, size.width, size.height, 1.5), c.expected) << c.placement;
  }
  // A window larger than the work area starts at its top-left corner.
  WorkArea small{100, 50, 300, 200, 1.0};
  // Unclamped, x would be 100 + 300 - 424 - 20 = -44, left of the work area, so it is raised to
  // 100; y is raised to 50 in the same way.
  EXPECT_EQ(notice_corner(small, "bottom-right", 424, 400, 1.0), (Point{100, 50}));
  // A height of zero is raised to one pixel.
  EXPECT_EQ(notice_window_size(400, 0, 1.0).height, 1);
  // Halves round away from zero, values beyond the 32-bit range stop at its limit, and NaN becomes
  // 0.
  EXPECT_EQ(round_saturating(2.5), 3);
  EXPECT_EQ(round_saturating(-2.5), -3);
  EXPECT_EQ(round_saturating(1e12), INT32_MAX);
  EXPECT_EQ(round_saturating(std::nan("")), 0);
}

TEST(NoticeGeometry, InvitationSpotIsCentredWithAWidthBasedTopMargin) {
  EXPECT_EQ(invitation_spot(WorkArea{0, 0, 1920, 1040, 1.0}, 584), (Point{668, 48}));
  // The work area's origin is added after centring: (679 - 100) / 2 is 289.5, cut to 289, and the
  // top is 20 + 16. The margin is 16 on this narrow area but 48 on the 1920 one. In the next case
  // centring would give -150, so x stays at 0.
  EXPECT_EQ(invitation_spot(WorkArea{10, 20, 679, 500, 1.0}, 100), (Point{10 + 289, 36}));
  EXPECT_EQ(invitation_spot(WorkArea{0, 0, 300, 300, 1.0}, 600), (Point{0, 16}));
}

TEST(NotifyWindow, ShowBuildsPlacesStoresAndBroadcasts) {
  TempDir dir;
  FakeApp fake(dir.path());
  fake.shell.work_area = Rect{0, 0, 1920, 1040};
  Json payload = {{"key", "m1"}, {"width", 400}, {"placement", "top-left"}, {"extra", {1, 2}}};
  notify_show(fake.app, payload);

  ASSERT_EQ(fake.shell.windows.count("notify"), 1u);
  const WindowSpec& spec = fake.shell.windows["notify"];
  EXPECT_EQ(spec.url, "index.html?surface=notify");
  EXPECT_FALSE(spec.focused);
  EXPECT_FALSE(spec.visible);
  EXPECT_TRUE(spec.always_on_top && spec.skip_taskbar && spec.transparent && spec.frameless);
  EXPECT_EQ(fake.shell.placed["notify"].x, 20);
  // 200 is the height used until the page reports its own through a fit.
  EXPECT_EQ(fake.shell.placed["notify"].height, 200);
  ASSERT_EQ(fake.shell.shown.size(), 1u);
  EXPECT_FALSE(fake.shell.shown[0].second) << "never focused when shown";
  auto events = fake.shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "notice:show");
  EXPECT_EQ(events[0].payload, payload);
  EXPECT_EQ(notify_pending(fake.app), payload);

  // A second show with a new width does not resize until the next fit.
  notify_show(fake.app, Json{{"width", 600}, {"placement", "top-left"}});
  // Still 400 + 24. The new width is only stored, and the fit below applies it as 600 + 24.
  EXPECT_EQ(fake.shell.placed["notify"].width, 424);
  notify_fit(fake.app, 120);
  EXPECT_EQ(fake.shell.placed["notify"].width, 624);
  EXPECT_EQ(fake.shell.placed["notify"].height, 120);

  notify_hide(fake.app);
  EXPECT_EQ(notify_pending(fake.app), Json(nullptr));
  EXPECT_EQ(fake.shell.hidden, std::vector<std::string>{"notify"});
}

TEST(NotifyWindow, FitBeforeAnyShowDoesNothingAndNoMonitorFallsBack) {
  TempDir dir;
  FakeApp fake(dir.path());
  EXPECT_EQ(notify_fit(fake.app, 300), Json(nullptr));
  EXPECT_TRUE(fake.shell.placed.empty());
  fake.shell.work_area.reset();
  notify_show(fake.app, Json::object());
  // With no work area, placement assumes 1440 by 900, and the empty payload gives the default
  // width of 400, hence 424.
  EXPECT_EQ(fake.shell.placed["notify"].x, 1440 - 424 - 20);
  EXPECT_EQ(fake.shell.placed["notify"].y, 900 - 200 - 20);
}

TEST(NotifyWindow, ClickAndActionsReachOnlyTheMainWindow) {
  TempDir dir;
  FakeApp fake(dir.path());
  notify_show(fake.app, Json{{"key", "k"}});
  notify_click(fake.app, "m-1");
  EXPECT_EQ(fake.shell.main_shown, 1);
  EXPECT_EQ(fake.shell.hidden, std::vector<std::string>{"notify"}) << "a click clears the window";
  notify_action(fake.app, "m-2", "snooze");
  EXPECT_EQ(fake.shell.main_shown, 1) << "snooze leaves the main window where it is";
  notify_action(fake.app, "m-3", "open");
  EXPECT_EQ(fake.shell.main_shown, 2);
  EXPECT_EQ(fake.shell.hidden.size(), 1u) << "an answer leaves the window to the page";
  auto events = fake.shell.events();
  // The first event is the `notice:show` from the setup, so the answers start at index 1. Opening
  // sends just the key, while another action sends an object with key and action.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].target, "main");
  EXPECT_EQ(events[1].event, "notice:open");
  EXPECT_EQ(events[1].payload, Json("m-1"));
  EXPECT_EQ(events[2].target, "main");
  EXPECT_EQ(events[2].event, "notice:action");
  EXPECT_EQ(events[2].payload, (Json{{"key", "m-2"}, {"action", "snooze"}}));
  EXPECT_EQ(events[3].payload, Json("m-3"));

  std::size_t hides = fake.shell.hidden.size();
  try {
    // Action names are case sensitive. The refusal must come before any effect, hence the
    // comparison of the hide count afterwards.
    notify_action(fake.app, "x", "Snooze");
    FAIL() << "unknown action accepted";
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "Acción de aviso desconocida: Snooze");
  }
  EXPECT_EQ(fake.shell.hidden.size(), hides) << "the window stays as it was";
  EXPECT_EQ(notify_system(fake.app, "t", "b"), Json(false));
}

// A fake shell whose window creation fails, leaving its other behaviour unchanged, so the
// commands' error path can be reached.
class FailingShell : public testing::FakeShell {
 public:
  using FakeShell::FakeShell;
  void create_window(const WindowSpec&) override { throw std::runtime_error("sin pantalla"); }
};

TEST(NotifyWindow, ABuildFailureStoresNothing) {
  TempDir dir;
  FailingShell shell(dir.path());
  testing::FakeDialogs dialogs;
  testing::FakeOpener opener;
  testing::FakeKeyring keyring;
  testing::FixedClock clock;
  ManagedStates states;
  App app{shell, dialogs, opener, keyring, clock, states};
  try {
    notify_show(app, Json{{"key", "a"}});
    FAIL();
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "No se pudo crear la ventana de avisos: sin pantalla");
  }
  // Neither payload nor layout may outlive the failure; otherwise a later fit or pending query
  // would act on a window that was never built.
  EXPECT_EQ(notify_pending(app), Json(nullptr));
  EXPECT_FALSE(states.notify.layout.get().has_value());
  try {
    event_notify_show(app, Json::object());
    FAIL();
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "No se pudo crear la ventana de la invitación: sin pantalla");
  }
}

TEST(EventNoticeWindow, PlacedTopCentreThenWhereTheUserDroppedIt) {
  TempDir dir;
  FakeApp fake(dir.path());
  fake.shell.work_area = Rect{0, 0, 1920, 1040};
  event_notify_show(fake.app, Json::object());
  const Rect& r = fake.shell.placed["event-notice"];
  // The default invitation width of 560 plus 24, centred: (1920 - 584) / 2 = 668.
  EXPECT_EQ(r.width, 584);
  EXPECT_EQ(r.height, 420);
  EXPECT_EQ(r.x, 668);
  EXPECT_EQ(r.y, 48);

  // The program's own placement reported back is not a user move.
  fake.shell.user_moves("event-notice", 668, 48);
  EXPECT_FALSE(fake.app.states.event_notify.remembered.get().has_value());

  fake.shell.user_moves("event-notice", 100, 100);
  // The fit changes the height but must keep the dropped position; centring anew would send the
  // window back to x 668.
  event_notify_fit(fake.app, 300);
  EXPECT_EQ(fake.shell.placed["event-notice"].x, 100);
  EXPECT_EQ(fake.shell.placed["event-notice"].y, 100);
  EXPECT_EQ(fake.shell.placed["event-notice"].height, 300);

  // An answer leaves the window to the page, which hides it once its last card has gone.
  event_notify_action(fake.app, "rem-1", "snooze");
  EXPECT_EQ(fake.shell.main_shown, 0);
  EXPECT_EQ(event_notify_pending(fake.app), Json(nullptr));
  event_notify_action(fake.app, "rem-1", "open");
  EXPECT_EQ(fake.shell.main_shown, 1);
  EXPECT_TRUE(fake.shell.hidden.empty());
  event_notify_hide(fake.app);
  EXPECT_EQ(fake.shell.hidden, std::vector<std::string>{"event-notice"});
  EXPECT_THROW(event_notify_action(fake.app, "rem-1", "later"), CommandError);
}

}  // namespace
}  // namespace pelmora
