// What a window's properties do: its size stays within its minimum and
// maximum, whoever sizes it; full screen is left again; Return presses the
// default button and Esc the cancel button when no control takes the key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "framework/Controls.h"
#include "framework/MenuBar.h"
#include "framework/Window.h"
#include "framework/testing/Drivers.h"

namespace {

using fw::testing::ClientHeightOnScreen;
using fw::testing::ClientWidthOnScreen;

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.width << "x" << s.height; }

Size SizeOf(fw::Window& w) { return {w.Width(), w.Height()}; }
Size SizeOnScreen(fw::Window& w) { return {ClientWidthOnScreen(w), ClientHeightOnScreen(w)}; }

// Outlives every window that shows it.
fw::MenuBar& Bar() {
  static fw::MenuBar* bar = [] {
    auto* b = new fw::MenuBar;
    auto file = std::make_unique<fw::MenuItem>("File");
    file->Append(std::make_unique<fw::MenuItem>("Quit"));
    b->Append(std::move(file));
    return b;
  }();
  return *bar;
}

// A window with a menu bar, so that the client is not the whole window.
class Frame : public fw::Window {
 public:
  bool resizeable = false;
  Size start{300, 200}, min{150, 100}, max{400, 300};

  void Layout() override {
    SetTitle("Frame");
    SetMenuBar(&Bar());
    SetSize(start.width, start.height);
    SetMinSize(min.width, min.height);
    SetMaxSize(max.width, max.height);
    SetResizeable(resizeable);
    SetVisible(true);
  }
};

Frame& MakeFrame(const std::string& name, const std::function<void(Frame&)>& setup) {
  auto* f = new Frame();
  setup(*f);
  fw::Window::Construct(f, name);
  fw::testing::ProcessEvents();
  return *f;
}

struct Drag {
  Size to, got;
};

// The user's drags of a resizeable window's edge stop at its limits, and the
// window's size follows what the user made of it.
TEST(WindowSize, TheUsersDragOfAResizeableWindowStopsAtItsMinimumAndMaximum) {
  Frame& f = MakeFrame("Frame.Drag", [](Frame& f) { f.resizeable = true; });
  ASSERT_EQ(SizeOnScreen(f), (Size{300, 200}));
  const Drag drags[] = {
      {{350, 250}, {350, 250}},  // within the limits: as dragged
      {{1000, 900}, {400, 300}},  // the maximum
      {{10, 10}, {150, 100}},     // the minimum
      {{120, 280}, {150, 280}},   // one side at its limit, the other as dragged
  };
  for (const Drag& d : drags) {
    fw::testing::DragWindowSize(f, d.to.width, d.to.height);
    EXPECT_EQ(SizeOnScreen(f), d.got) << "dragged to " << d.to;
    EXPECT_EQ(SizeOf(f), d.got) << "dragged to " << d.to;
  }
}

// The program's own sizes are kept within the limits too, in a fixed window
// as in a resizeable one; within them every size is taken as asked (the
// main window's three view heights, the prompt's grown height, between the
// limits the program's windows give themselves).
TEST(WindowSize, TheProgramsSizesAreTakenAsAskedWithinTheLimits) {
  struct Case {
    const char* name;
    bool resizeable;
    Size min, max, asked, got;
  };
  const Case cases[] = {
      {"below the minimum", false, {150, 100}, {400, 300}, {100, 50}, {150, 100}},
      {"above the maximum", false, {150, 100}, {400, 300}, {500, 350}, {400, 300}},
      {"resizeable, above the maximum", true, {150, 100}, {400, 300}, {500, 350}, {400, 300}},
      {"resizeable, below the minimum", true, {150, 100}, {400, 300}, {20, 350}, {150, 300}},
      {"a view height", false, {64, 64}, {32000, 32000}, {430, 86}, {430, 86}},
      {"another view height", false, {64, 64}, {32000, 32000}, {430, 385}, {430, 385}},
      {"the tallest view", false, {64, 64}, {32000, 32000}, {430, 456}, {430, 456}},
      {"the prompt grown", false, {64, 64}, {32000, 32000}, {310, 309}, {310, 309}},
  };
  int n = 0;
  for (const Case& c : cases) {
    Frame& f = MakeFrame("Frame.Program" + std::to_string(n++), [&](Frame& f) {
      f.resizeable = c.resizeable;
      f.min = c.min;
      f.max = c.max;
    });
    f.SetSize(c.asked.width, c.asked.height);
    fw::testing::ProcessEvents();
    EXPECT_EQ(SizeOf(f), c.got) << c.name;
    EXPECT_EQ(SizeOnScreen(f), c.got) << c.name;
    if (!c.resizeable) {
      // Only the program sizes a fixed window.
      fw::testing::DragWindowSize(f, c.got.width + 50, c.got.height + 50);
      EXPECT_EQ(SizeOnScreen(f), c.got) << c.name;
    }
  }
}

TEST(WindowFullScreen, FullScreenOffBringsTheWindowBackToItsOwnSize) {
  Frame& f = MakeFrame("Frame.Full", [](Frame& f) { f.max = {32000, 32000}; });
  f.SetFullScreen(true);
  fw::testing::ProcessEvents();
  EXPECT_TRUE(fw::testing::IsFullScreen(f));
  f.SetFullScreen(false);
  fw::testing::ProcessEvents();
  EXPECT_FALSE(fw::testing::IsFullScreen(f));
  EXPECT_EQ(SizeOnScreen(f), (Size{300, 200}));
  // A hidden window takes the state when it is shown.
  f.SetVisible(false);
  f.SetFullScreen(true);
  EXPECT_FALSE(fw::testing::IsOnScreen(f));
  f.SetVisible(true);
  fw::testing::ProcessEvents();
  EXPECT_TRUE(fw::testing::IsFullScreen(f));
}

// A dialog-like window: a field, a text area, an OK button that is the
// default and a Cancel button that is the cancel button.
class Dialog : public fw::Window {
 public:
  int ok = 0, cancel = 0;
  std::string swallow;  // keys the field's KeyDown takes
  std::string released;  // keys the field's KeyUp saw

  void Layout() override {
    SetTitle("Dialog");
    SetSize(300, 200);
    SetVisible(true);
  }
  void CreateControls() override {
    auto& f = New<fw::TextField>("Field");
    f.SetPosition(10, 10, 200, 24);
    f.KeyDown = [this](fw::TextField&, const std::string& key) { return swallow.find(key) != std::string::npos; };
    f.KeyUp = [this](fw::TextField&, const std::string& key) { released += key; };
    auto& a = New<fw::TextArea>("Area");
    a.SetPosition(10, 40, 200, 60);
    auto& b1 = New<fw::PushButton>("OK");
    b1.SetPosition(120, 150, 80, 26);
    b1.SetCaption("OK");
    b1.SetDefault(true);
    b1.Action = [this](fw::PushButton&) { ++ok; };
    auto& b2 = New<fw::PushButton>("Cancel");
    b2.SetPosition(210, 150, 80, 26);
    b2.SetCaption("Cancel");
    b2.SetCancel(true);
    b2.Action = [this](fw::PushButton&) { ++cancel; };
  }
  fw::TextField& Field() { return Find<fw::TextField>("Field"); }
  fw::TextArea& Area() { return Find<fw::TextArea>("Area"); }
  fw::PushButton& OK() { return Find<fw::PushButton>("OK"); }
  fw::PushButton& Cancel() { return Find<fw::PushButton>("Cancel"); }
};

using fw::testing::Key;

struct KeyCase {
  const char* name;
  Key key;
  bool in_area;  // pressed in the text area, not the field
  std::function<void(Dialog&)> setup;
  int ok, cancel;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DefaultAndCancel : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DefaultAndCancel, PressedByTheKeyThatNoControlTook) {
  const KeyCase& c = GetParam();
  auto* d = new Dialog();
  fw::Window::Construct(d, "Dialog.Dialog");
  if (c.setup) c.setup(*d);
  fw::testing::ProcessEvents();
  fw::Control& target = c.in_area ? static_cast<fw::Control&>(d->Area()) : d->Field();
  // Pressed as the keyboard does, through the window system to the focused control.
  fw::testing::MoveFocusTo(target);
  fw::testing::SystemPressKey(*d, c.key);
  EXPECT_EQ(d->ok, c.ok);
  EXPECT_EQ(d->cancel, c.cancel);
  if (c.in_area) {
    EXPECT_EQ(d->Area().Text(), "\n");
  } else if (c.key == Key::Escape) {
    EXPECT_EQ(d->released, "\x1b") << "the field's KeyUp still sees Esc released";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DefaultAndCancel,
    ::testing::Values(
        KeyCase{"ReturnPressesTheDefault", Key::Return, false, nullptr, 1, 0},
        KeyCase{"EnterPressesTheDefault", Key::Enter, false, nullptr, 1, 0},
        KeyCase{"EscPressesTheCancel", Key::Escape, false, nullptr, 0, 1},
        KeyCase{"ReturnInATextAreaStartsALine", Key::Return, true, nullptr, 0, 0},
        KeyCase{"EscThatTheFieldSwallowsPressesNothing", Key::Escape, false, [](Dialog& d) { d.swallow = "\x1b"; },
                0, 0},
        KeyCase{"ADisabledDefaultIsNotPressed", Key::Return, false, [](Dialog& d) { d.OK().SetEnabled(false); }, 0,
                0},
        KeyCase{"AHiddenCancelIsNotPressed", Key::Escape, false, [](Dialog& d) { d.Cancel().SetVisible(false); },
                0, 0},
        KeyCase{"NoDefaultNoPress", Key::Return, false, [](Dialog& d) { d.OK().SetDefault(false); }, 0, 0},
        KeyCase{"NoLongerTheCancel", Key::Escape, false, [](Dialog& d) { d.Cancel().SetCancel(false); }, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
