/*
 * Turns payload fields, monitor data and card sizes into the size, creation settings and position
 * of a notice window. Card sizes are logical pixels and become physical in notice_window_size; the
 * two placement functions expect physical window sizes. No state is kept, and the shell is only
 * asked for the work area and scale.
 */
#include "desktop/notice_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora {

// NaN is answered first because it fails both limit comparisons and would reach the cast, which is
// undefined for a double outside the 32-bit range.
int32_t round_saturating(double value) {
  if (std::isnan(value)) return 0;
  double r = std::round(value);  // half away from zero
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// Expects 0 <= low <= high, since low is also cast to unsigned. With 300 and 600, a width of
// 5000000000 gives 600 and -5 gives 300.
int32_t read_card_width(const Json& payload, int32_t low, int32_t high, int32_t fallback) {
  if (!payload.is_object()) return fallback;
  auto it = payload.find("width");
  if (it == payload.end()) return fallback;
  if (it->is_number_unsigned()) {
    uint64_t n = it->get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return fallback;
    return static_cast<int32_t>(std::clamp<uint64_t>(n, static_cast<uint64_t>(low), static_cast<uint64_t>(high)));
  }
  if (it->is_number_integer()) {
    int64_t n = it->get<int64_t>();
    return static_cast<int32_t>(std::clamp<int64_t>(n, low, high));
  }
  return fallback;
}

std::string read_placement(const Json& payload) {
  if (payload.is_object()) {
    auto it = payload.find("placement");
    if (it != payload.end() && it->is_string()) return it->get<std::string>();
  }
  return "bottom-right";
}

WorkArea primary_work_area(Shell& shell) {
  WorkArea area;
  std::optional<Rect> rect;
  try {
    rect = shell.primary_work_area();
  } catch (...) {
    rect.reset();
  }
  // An unusable rectangle returns the defaults before the scale is read; a failing scale keeps the
  // rectangle and uses 1.
  if (!rect || rect->width <= 0 || rect->height <= 0) return area;
  area.x = rect->x;
  area.y = rect->y;
  area.width = rect->width;
  area.height = rect->height;
  double scale = 1.0;
  try {
    scale = shell.scale_factor();
  } catch (...) {
  }
  area.scale = (std::isfinite(scale) && scale > 0) ? scale : 1.0;
  return area;
}

// The 24 logical pixels are added to the width before scaling: a 380 x 200 card at 1.5 gives 606 x
// 300.
Rect notice_window_size(int32_t card_width, int32_t height, double scale) {
  Rect r;
  r.width = std::max(round_saturating((static_cast<double>(card_width) + 24.0) * scale), 1);
  r.height = std::max(round_saturating(static_cast<double>(height) * scale), 1);
  return r;
}

WindowSpec notice_window_spec(const std::string& label, const std::string& url, const Rect& size) {
  WindowSpec spec;
  spec.label = label;
  spec.url = url;
  spec.title = "Pelmora";
  spec.width = size.width;
  spec.height = size.height;
  spec.frameless = true;
  spec.transparent = true;
  spec.visible = false;
  spec.focused = false;
  spec.always_on_top = true;
  spec.skip_taskbar = true;
  spec.resizable = false;
  spec.shadow = false;
  return spec;
}

// Sums run in 64 bits so that extreme coordinates cannot overflow. At scale 1, a 404 x 200 window
// in a 1920 x 1040 area at 0,0 lands at 1496,820 for "bottom-right" and for unrecognised text.
Point notice_corner(const WorkArea& area, const std::string& placement, int32_t ww, int32_t wh, double scale) {
  const int64_t m = round_saturating(20.0 * scale);
  const int64_t x0 = area.x, y0 = area.y;
  const int64_t right = x0 + area.width - ww;
  const int64_t bottom = y0 + area.height - wh;
  int64_t x, y;
  if (placement == "top-left") {
    x = x0 + m;
    y = y0 + m;
  } else if (placement == "top-right") {
    x = right - m;
    y = y0 + m;
  } else if (placement == "bottom-left") {
    x = x0 + m;
    y = bottom - m;
  } else {
    x = right - m;
    y = bottom - m;
  }
  // For a window wider than the area, right lies before x0; the max keeps the clamp's bounds in
  // order and pins the window to x0.
  x = std::clamp(x, x0, std::max(right, x0));
  y = std::clamp(y, y0, std::max(bottom, y0));
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

Point invitation_spot(const WorkArea& area, int32_t ww) {
  const int64_t x0 = area.x, y0 = area.y, w = area.width;
  int64_t x = x0 + (w - ww) / 2;  // truncates toward zero
  x = std::clamp(x, x0, std::max(x0 + w - ww, x0));
  // A fortieth of the width, at least 16 pixels: 1920 gives 48.
  int64_t y = y0 + std::max<int64_t>(16, w / 40);
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

}  // namespace pelmora
