/*
 * Builds a window's labels, text fields, bevel buttons and push buttons from one control-table row
 * each. Every maker first goes through MakeControl, which creates the named control and sets its
 * text unit, place and tab index, then applies the properties its look asks for. If the row names
 * a panel, the control is parented to it last.
 */
#include "book/ControlRows.h"

namespace kestrion {

namespace {
constexpr unsigned kBlack = 0x000000;

// What every control of a row gets: its text unit, place and tab index.
template <class T>
T& MakeControl(fw::Window& w, const ControlRow& row, const std::optional<int>& size = std::nullopt) {
  T& c = w.New<T>(row.name);
  // The text size is set only when the look gives one; the two button makers never pass a size.
  if (size) c.SetTextSize(*size);
  c.SetTextUnit(0);
  c.SetPosition(row.left, row.top, row.width, row.height);
  c.SetTabIndex(row.tab);
  return c;
}
}  // namespace

fw::Label& MakeLabel(fw::Window& w, const ControlRow& row, const std::string& text, const LabelLook& look) {
  fw::Label& c = MakeControl<fw::Label>(w, row, look.size);
  c.SetText(text);
  if (look.bold) c.SetBold(true);
  // A label's text colour is set in every case, not only on request.
  c.SetTextColor(kBlack);
  c.SetTextAlign(look.align);
  if (look.multiline) c.SetMultiline(true);
  if (row.panel) c.SetParent(row.panel);
  return c;
}

fw::TextField& MakeField(fw::Window& w, const ControlRow& row, const FieldLook& look) {
  fw::TextField& c = MakeControl<fw::TextField>(w, row, look.size);
  if (look.bold) c.SetBold(true);
  c.SetText("");
  if (look.black) c.SetTextColor(kBlack);
  // The masked flag is passed on even when false, unlike the look's other options.
  c.SetPassword(look.masked);
  if (row.panel) c.SetParent(row.panel);
  return c;
}

fw::BevelButton& MakeBevelButton(fw::Window& w, const ControlRow& row, const std::string& caption,
                                 const ButtonLook& look) {
  fw::BevelButton& c = MakeControl<fw::BevelButton>(w, row);
  c.SetCaption(caption);
  if (look.black) c.SetTextColor(kBlack);
  c.SetAcceptFocus(false);
  if (row.panel) c.SetParent(row.panel);
  return c;
}

fw::PushButton& MakePushButton(fw::Window& w, const ControlRow& row, const std::string& caption) {
  fw::PushButton& c = MakeControl<fw::PushButton>(w, row);
  c.SetCaption(caption);
  // Both flags are cleared so that neither Return nor Esc presses this button.
  c.SetDefault(false);
  c.SetCancel(false);
  if (row.panel) c.SetParent(row.panel);
  return c;
}

}  // namespace kestrion
