#pragma once
// The controls that the main window, the lock set-up window and the unlock
// prompt make one by one from the rows of their control tables. Each window
// keeps its own names, order and start properties: the row gives a control's
// name, place and tab index, the look the properties that window sets. What a
// look leaves out is never set, so the control keeps the framework's default.
#include <optional>
#include <string>

#include "framework/Controls.h"
#include "framework/Window.h"

namespace kestrion {

// A control's name, its place in window coordinates, its tab index within
// its parent, and the panel it lies in (none: the window itself).
struct ControlRow {
  const char* name;
  int left, top, width, height;
  int tab;
  fw::Control* panel = nullptr;
};

// A label's text is black.
struct LabelLook {
  std::optional<int> size = std::nullopt;  // the text size
  bool bold = false;
  int align = 0;  // 0 left, 1 centred
  bool multiline = false;
};
fw::Label& MakeLabel(fw::Window& w, const ControlRow& row, const std::string& text, const LabelLook& look = {});

// A text field starts empty.
struct FieldLook {
  std::optional<int> size = std::nullopt;  // the text size
  bool bold = false;
  bool black = false;   // black text; else the platform's colour
  bool masked = false;  // a password field: what is typed is not shown
};
fw::TextField& MakeField(fw::Window& w, const ControlRow& row, const FieldLook& look = {});

// A bevel button never takes the keyboard focus.
struct ButtonLook {
  bool black = false;  // black text; else the platform's colour
};
fw::BevelButton& MakeBevelButton(fw::Window& w, const ControlRow& row, const std::string& caption,
                                 const ButtonLook& look = {});

// A push button is neither the default nor the cancel button: Return and Esc
// do not press it.
fw::PushButton& MakePushButton(fw::Window& w, const ControlRow& row, const std::string& caption);

}  // namespace kestrion
