#pragma once
// Sizes and positions of the two notice windows, in physical pixels.
#include <cstdint>
#include <string>

#include "desktop/services.h"
#include "support/json.h"

namespace pelmora {

struct WorkArea {
  int32_t x = 0, y = 0, width = 1440, height = 900;
  double scale = 1.0;
};

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Rounds half away from zero and saturates to the 32-bit signed range; NaN gives 0.
int32_t round_saturating(double value);

// A card width read from a payload: an integer clamped to [low, high]; a missing
// field, a fraction, a text or an integer beyond 64 bits gives `fallback`.
int32_t read_card_width(const Json& payload, int32_t low, int32_t high, int32_t fallback);

// The placement text of a notice payload: any text unchanged, otherwise "bottom-right".
std::string read_placement(const Json& payload);

// The primary monitor's work area, or 0,0 1440x900 at scale 1 when the shell knows none.
WorkArea primary_work_area(Shell& shell);

// Window size for a card of `card_width` x `height` logical pixels at `scale`.
Rect notice_window_size(int32_t card_width, int32_t height, double scale);

// The notice windows' common form: frameless, transparent, on top, out of the taskbar,
// never focused, hidden until placed.
WindowSpec notice_window_spec(const std::string& label, const std::string& url, const Rect& size);

// The corner position of the notice window inside the work area.
Point notice_corner(const WorkArea& area, const std::string& placement, int32_t window_width, int32_t window_height,
                    double scale);

// The event-notice window's spot when the user has not moved it: centred, near the top.
Point invitation_spot(const WorkArea& area, int32_t window_width);

}  // namespace pelmora
