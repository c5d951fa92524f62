#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/window/WindowMath.h"

namespace {

using engine::GameShownTracker;
using Event = engine::GameShownTracker::Event;

struct PointerCase {
  const char* what;
  float x, y;  // window coordinates, from the upper-left corner
  int windowW, windowH, drawableW, drawableH;
  float expectX, expectY;  // pixels from the lower-left corner
};

TEST(WindowMath, PointerPixelsCountRowsUpFromTheBottom) {
  const PointerCase cases[] = {
      {"top-left pixel", 0, 0, 540, 960, 540, 960, 0, 959},
      {"bottom-left pixel", 0, 959, 540, 960, 540, 960, 0, 0},
      {"top-right pixel", 539, 0, 540, 960, 540, 960, 539, 959},
      {"centre", 270, 480, 540, 960, 540, 960, 270, 479},
      // A high-density screen: the drawable has twice the window's points.
      {"centre, 2x drawable", 270, 480, 540, 960, 1080, 1920, 540, 959},
      {"bottom row, 2x drawable", 0, 959.5f, 540, 960, 1080, 1920, 0, 0},
  };
  for (const PointerCase& c : cases) {
    engine::Vector2 p =
        engine::PointerPixels(c.x, c.y, c.windowW, c.windowH, c.drawableW, c.drawableH);
    EXPECT_FLOAT_EQ(p.x, c.expectX) << c.what;
    EXPECT_FLOAT_EQ(p.y, c.expectY) << c.what;
  }
}

TEST(WindowMath, MouseAxisScaleKeepsTheReferenceWidthsUnits) {
  struct Case {
    int width;
    float scale;
  };
  const Case cases[] = {{1080, 1.0f},
                        {540, 2.0f},
                        {2160, 0.5f},
                        {720, 1.5f},
                        {1440, 0.75f},
                        // a window with no width yet reads the reference's units
                        {0, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(engine::MouseAxisScale(c.width), c.scale) << c.width;
    // The same share of the window, moved in one frame, reads the same axis value: a tenth
    // of the window's width is 10.8 at any size.
    if (c.width > 0) {
      EXPECT_NEAR(c.width * 0.1f * 0.1f * engine::MouseAxisScale(c.width), 10.8f, 1e-4f) << c.width;
    }
  }
}

TEST(WindowMath, FrameTimeIsTheRealTimeClampedAgainstStalls) {
  struct Case {
    double seconds;
    float expected;
  };
  const Case cases[] = {
      {1.0 / 60, 1.0f / 60},
      {1.0 / 144, 1.0f / 144},
      {1.0 / 15, 1.0f / 15},
      {0.07, 1.0f / 15},  // just over
      {2.5, 1.0f / 15},   // a window drag
      {0, 0},
      {-0.01, 0},  // a clock that stepped back
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 1.0f / 15},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(engine::ClampFrameTime(c.seconds), c.expected) << c.seconds;
  }
  EXPECT_EQ(engine::MAX_WINDOWED_FRAME_TIME, 1.0f / 15);
}

// What the tracker reports for a sequence of window events: 'H' for hidden, 'S' for shown.
std::string Reports(const std::vector<Event>& events) {
  GameShownTracker tracker;
  std::string out;
  for (Event e : events) {
    if (std::optional<bool> shown = tracker.Apply(e)) out += *shown ? 'S' : 'H';
  }
  return out;
}

TEST(WindowMath, HiddenAndShownAreReportedOncePerChange) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::string reports;
  };
  const std::vector<Case> cases = {
      {"focus at start, already shown", {Event::FocusGained}, ""},
      {"minimise, as SDL tells it", {Event::FocusLost, Event::Minimized}, "H"},
      {"minimise then restore",
       {Event::Minimized, Event::FocusLost, Event::Restored, Event::FocusGained},
       "HS"},
      {"another window takes the focus and gives it back",
       {Event::FocusLost, Event::FocusGained},
       "HS"},
      {"twice over",
       {Event::FocusLost, Event::FocusGained, Event::Minimized, Event::Restored},
       "HSHS"},
      {"restored twice", {Event::Minimized, Event::Restored, Event::Restored}, "HS"},
      {"no events", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Reports(c.events), c.reports) << c.what;
}

}  // namespace
