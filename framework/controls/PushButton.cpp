/*
 * Gives the push button its Qt widget and reads and writes its caption and default flag straight
 * on that widget, so both always report what the widget holds.
 */
#include "framework/controls/PushButton.h"

#include <QPushButton>

#include "framework/qt/ButtonWidget.h"
#include "framework/qt/ControlImpl.h"
#include "framework/qt/QtText.h"

namespace fw {

PushButton::PushButton() : Control(std::make_unique<Impl>(NewButtonWidget(this))) {}
std::string PushButton::Caption() const { return FromQ(WidgetAs<QPushButton>(*this)->text()); }
void PushButton::SetCaption(const std::string& caption) { WidgetAs<QPushButton>(*this)->setText(ToQ(caption)); }
// Only the default flag lives on the widget; the cancel flag stays in the control's own field.
void PushButton::SetDefault(bool on) { WidgetAs<QPushButton>(*this)->setDefault(on); }
bool PushButton::IsDefault() const { return WidgetAs<QPushButton>(*this)->isDefault(); }

}  // namespace fw
