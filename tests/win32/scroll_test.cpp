// The form's scrolling as a person meets it under Wine: the window made
// smaller through the window manager than its controls need shows scroll
// bars; the person scrolls with the bars' arrows, troughs and thumbs and with
// the wheel, reaches Button1 and clicks it, moves the focus with Tab; grown
// back, the window shows its controls at their places. Real input through
// the X server, after a person's pause.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "text/ansi_text.h"
#include "win32/form_controls.h"
#include "win32/form_program.h"
#include "win32/screen_driver.h"

namespace {

using devcollect::testing::clickAt;
using devcollect::testing::clickOn;
using devcollect::testing::drag;
using devcollect::testing::FormProgram;
using devcollect::testing::kPersonsPause;
using devcollect::testing::listRows;
using devcollect::testing::Place;
using devcollect::testing::placeOf;
using devcollect::testing::pressKeys;
using devcollect::testing::resizeInside;
using devcollect::testing::turnWheel;
using devcollect::testing::waitFor;
using devcollect::text::ansi;

// The controls cover the client area up to Button1's right and bottom edges.
constexpr int kCoveredWidth = 547;
constexpr int kCoveredHeight = 489;
// The inside (client area and bars) that the person makes the window.
constexpr int kSmallWidth = 300;
constexpr int kSmallHeight = 250;

const Place kButtonAtPlace{472, 464, 75, 25};
const Place kListAtPlace{16, 16, 449, 473};

int sign(int value) { return (value > 0) - (value < 0); }

// One of the form's bars on the screen, for the pointer: points along its
// middle line, from its start (its top or left end).
class Bar {
 public:
  Bar(POINT start, bool vertical, int length, int covered, int position)
      : start_(start), vertical_(vertical), length_(length), covered_(covered), position_(position) {}

  [[nodiscard]] POINT at(int along) const {
    return vertical_ ? POINT{start_.x, start_.y + along} : POINT{start_.x + along, start_.y};
  }
  [[nodiscard]] POINT startArrow() const { return at(arrow() / 2); }
  [[nodiscard]] POINT endArrow() const { return at(length_ - arrow() / 2); }
  // The trough just inside either arrow: a page that way, while the thumb
  // stands away from that end.
  [[nodiscard]] POINT troughAtStart() const { return at(arrow() + 3); }
  [[nodiscard]] POINT troughAtEnd() const { return at(length_ - arrow() - 3); }
  // The thumb's middle: the trough stands for the covered area, the thumb for
  // the part in view, which is as long as the bar.
  [[nodiscard]] POINT thumb() const {
    const int trough = length_ - 2 * arrow();
    return at(arrow() + trough * (position_ + length_ / 2) / covered_);
  }
  // Past the bar's end, as a hand overshoots; not so far that the bar takes
  // the pointer for gone and puts the thumb back (two bars' widths).
  [[nodiscard]] POINT pastTheEnd() const { return at(length_ + 20); }

 private:
  [[nodiscard]] int arrow() const { return GetSystemMetrics(vertical_ ? SM_CYVSCROLL : SM_CXHSCROLL); }

  POINT start_;
  bool vertical_;
  int length_;
  int covered_;
  int position_;
};

// test_form_app made smaller than its controls need, as a person makes it.
class SmallForm {
 public:
  SmallForm() : app_(L"lines") {
    if (app_.form() == nullptr || app_.button() == nullptr || app_.list() == nullptr) return;
    GetClientRect(app_.form(), &opened_);
    std::this_thread::sleep_for(kPersonsPause);
    resizeInside(app_.form(), kSmallWidth, kSmallHeight);
    shrunk_ = waitFor([&] { return (GetWindowLongW(app_.form(), GWL_STYLE) & kBars) == kBars; });
  }

  static constexpr LONG kBars = WS_HSCROLL | WS_VSCROLL;

  [[nodiscard]] bool shrunk() const { return shrunk_; }
  // The client area it opened with, without bars.
  [[nodiscard]] const RECT& opened() const { return opened_; }
  [[nodiscard]] FormProgram& app() { return app_; }
  [[nodiscard]] Place button() const { return placeOf(app_.button()); }
  [[nodiscard]] Place list() const { return placeOf(app_.list()); }

  [[nodiscard]] RECT clientOnScreen() const {
    RECT client;
    GetClientRect(app_.form(), &client);
    MapWindowPoints(app_.form(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
  }
  [[nodiscard]] int clientWidth() const { return clientOnScreen().right - clientOnScreen().left; }
  [[nodiscard]] int clientHeight() const { return clientOnScreen().bottom - clientOnScreen().top; }

  // The bars, where the controls stand now.
  [[nodiscard]] Bar vertical() const {
    const RECT c = clientOnScreen();
    return {{c.right + GetSystemMetrics(SM_CXVSCROLL) / 2, c.top}, true, c.bottom - c.top, kCoveredHeight,
            kButtonAtPlace.top - button().top};
  }
  [[nodiscard]] Bar horizontal() const {
    const RECT c = clientOnScreen();
    return {{c.left, c.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2}, false, c.right - c.left, kCoveredWidth,
            kButtonAtPlace.left - button().left};
  }
  // A point of the form's own face, left of the list while nothing has
  // scrolled sideways.
  [[nodiscard]] POINT face() const {
    const RECT c = clientOnScreen();
    return {c.left + 8, c.top + 100};
  }

 private:
  FormProgram app_;
  RECT opened_{};
  bool shrunk_ = false;
};

enum class Reaches { Nothing, RightEnd, BottomEnd };

struct ScrollStep {
  const char* name;
  std::function<void(const SmallForm&)> act;
  int dx;  // the way the controls move: -1 left, 0 not, 1 right
  int dy;  // -1 up, 0 not, 1 down
  Reaches reaches;
};

// Taken in this order on one window, each from where the one before left it:
// the window opens at the top-left of its controls.
const ScrollStep kScrollSteps[] = {
    {"the wheel turned away from the person at the top", [](const SmallForm& f) { turnWheel(f.face(), 1); }, 0, 0,
     Reaches::Nothing},
    {"the wheel turned towards the person", [](const SmallForm& f) { turnWheel(f.face(), -1); }, 0, -1,
     Reaches::Nothing},
    {"a click on the up arrow", [](const SmallForm& f) { clickAt(f.vertical().startArrow()); }, 0, 1,
     Reaches::Nothing},
    {"a click in the trough right of the horizontal thumb",
     [](const SmallForm& f) { clickAt(f.horizontal().troughAtEnd()); }, -1, 0, Reaches::RightEnd},
    {"a click on the left arrow", [](const SmallForm& f) { clickAt(f.horizontal().startArrow()); }, 1, 0,
     Reaches::Nothing},
    {"the horizontal thumb dragged past the right end",
     [](const SmallForm& f) { drag(f.horizontal().thumb(), f.horizontal().pastTheEnd()); }, -1, 0, Reaches::RightEnd},
    {"the vertical thumb dragged past the bottom end",
     [](const SmallForm& f) { drag(f.vertical().thumb(), f.vertical().pastTheEnd()); }, 0, -1, Reaches::BottomEnd},
};

TEST(Scrolling, MovesBothControlsAlikeToButton1WhichTakesAClickAndGrownBackAllIsInPlace) {
  SmallForm form;
  ASSERT_TRUE(form.shrunk()) << "no scroll bars came";
  EXPECT_EQ(form.button(), kButtonAtPlace) << "a smaller window moves nothing";
  EXPECT_EQ(form.list(), kListAtPlace);

  for (const ScrollStep& step : kScrollSteps) {
    SCOPED_TRACE(step.name);
    const Place button = form.button();
    const Place list = form.list();
    std::this_thread::sleep_for(kPersonsPause);
    step.act(form);
    if (step.dx != 0 || step.dy != 0) {
      ASSERT_TRUE(waitFor([&] { return form.button() != button; }, std::chrono::milliseconds(3000)))
          << "nothing moved";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time for a move that should not come
    }
    const Place buttonNow = form.button();
    const int dx = buttonNow.left - button.left;
    const int dy = buttonNow.top - button.top;
    EXPECT_EQ(sign(dx), step.dx) << "moved by " << dx;
    EXPECT_EQ(sign(dy), step.dy) << "moved by " << dy;
    EXPECT_EQ(form.list(), list.movedBy(dx, dy)) << "both controls move alike, and keep their sizes";
    EXPECT_EQ(buttonNow.width, button.width);
    EXPECT_EQ(buttonNow.height, button.height);
    // Never past either end: the covered area stays over the client area.
    EXPECT_LE(buttonNow.left, kButtonAtPlace.left);
    EXPECT_LE(buttonNow.top, kButtonAtPlace.top);
    EXPECT_GE(buttonNow.right(), form.clientWidth());
    EXPECT_GE(buttonNow.bottom(), form.clientHeight());
    if (step.reaches == Reaches::RightEnd) {
      EXPECT_EQ(buttonNow.right(), form.clientWidth());
    }
    if (step.reaches == Reaches::BottomEnd) {
      EXPECT_EQ(buttonNow.bottom(), form.clientHeight());
    }
  }

  ASSERT_EQ(form.button(), kButtonAtPlace.movedBy(form.clientWidth() - kCoveredWidth, form.clientHeight() - kCoveredHeight))
      << "Button1 wholly in view at the bottom-right";
  std::this_thread::sleep_for(kPersonsPause);
  clickOn(form.app().button());
  EXPECT_TRUE(waitFor([&] { return listRows(form.app().list()) == std::vector<std::string>{ansi("눌림 1 Button1")}; }))
      << "the click on the scrolled button did not come";

  std::this_thread::sleep_for(kPersonsPause);
  resizeInside(form.app().form(), form.opened().right, form.opened().bottom);
  EXPECT_TRUE(waitFor([&] { return (GetWindowLongW(form.app().form(), GWL_STYLE) & SmallForm::kBars) == 0; }))
      << "the bars stay";
  EXPECT_EQ(form.button(), kButtonAtPlace);
  EXPECT_EQ(form.list(), kListAtPlace);
  EXPECT_EQ(form.app().closeByAltF4(), 0);
}

TEST(Scrolling, TabBringsTheFocusedControlIntoViewAndAClickScrollsNothing) {
  SmallForm form;
  ASSERT_TRUE(form.shrunk()) << "no scroll bars came";
  FormProgram& app = form.app();
  ASSERT_TRUE(app.focusIs(app.button())) << "Button1, out of view, has the focus from the start";

  std::this_thread::sleep_for(kPersonsPause);
  pressKeys(app.form(), "Tab");
  ASSERT_TRUE(app.focusIs(app.list()));
  // The list is larger than the client area: as much of it as fits, from its
  // top-left corner.
  EXPECT_TRUE(waitFor([&] { return form.list().left == 0 && form.list().top == 0; })) << form.list();
  EXPECT_EQ(form.button(), kButtonAtPlace.movedBy(-kListAtPlace.left, -kListAtPlace.top)) << "moved alike";

  std::this_thread::sleep_for(kPersonsPause);
  pressKeys(app.form(), "Tab");
  ASSERT_TRUE(app.focusIs(app.button()));
  EXPECT_TRUE(waitFor([&] {
    const Place b = form.button();
    return b.left >= 0 && b.top >= 0 && b.right() <= form.clientWidth() && b.bottom() <= form.clientHeight();
  })) << "Button1 wholly in view: " << form.button();

  // A click on the part of the list in view gives it the focus where it is.
  const Place button = form.button();
  const Place list = form.list();
  std::this_thread::sleep_for(kPersonsPause);
  const RECT client = form.clientOnScreen();
  clickAt({client.left + 20, client.top + 20});
  EXPECT_TRUE(app.focusIs(app.list()));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time for a move that should not come
  EXPECT_EQ(form.list(), list);
  EXPECT_EQ(form.button(), button);
  EXPECT_EQ(app.closeByAltF4(), 0);
}

}  // namespace
