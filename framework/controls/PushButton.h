#pragma once
#include <functional>
#include <string>

#include "framework/controls/Control.h"

namespace fw {

class PushButton : public Control {
 public:
  PushButton();
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // Return (or Enter) pressed in the window presses its default button, Esc
  // its cancel button, when no control took the key: a field's KeyDown that
  // answers True keeps it, and so does a text area, whose Return starts a
  // new line. A hidden or disabled button is not pressed. A field's KeyUp
  // still sees the key released.
  void SetDefault(bool on);
  bool IsDefault() const;
  void SetCancel(bool on) { cancel_ = on; }
  bool IsCancel() const { return cancel_; }

  std::function<void(PushButton&)> Action;
  void OnAction() override { if (Action) Action(*this); }

 private:
  bool cancel_ = false;
};

}  // namespace fw
