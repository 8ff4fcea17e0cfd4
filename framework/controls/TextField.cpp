#include "framework/controls/TextField.h"

#include <QLineEdit>
#include <QTimer>
#include <limits>

#include "framework/Window.h"

#include "framework/qt/QtText.h"
#include "framework/qt/TextEditor.h"

namespace fw {

namespace {
class LineEditor final : public TextControl::Editor {
 public:
  explicit LineEditor(Control* owner) : Editor(new QLineEdit), le_(static_cast<QLineEdit*>(widget.data())) {
    // No length limit: the toolkit's own (32767) would cut a longer value
    // without a word, on setText, typing and paste alike.
    le_->setMaxLength(std::numeric_limits<int>::max());
    // A line edit reports only real changes, from typing and from setText alike.
    QObject::connect(le_, &QLineEdit::textChanged, le_, [this, owner] {
      if (undoing_) return;
      if (!program_edit && owner->Owner().Locked()) {
        UndoLater();
        return;
      }
      kept_ = le_->text();
      undo_due_ = false;
      owner->OnTextChange();
    });
  }

  // The widget goes after its control (unless a panel took it first): it must
  // not report to the control any more.
  ~LineEditor() override {
    if (widget) QObject::disconnect(le_, nullptr, nullptr, nullptr);
  }

  std::string Text() const override { return FromQ(le_->text()); }
  void SetText(const std::string& text) override { le_->setText(ToQ(text)); }
  int SelStart() const override {
    const int s = le_->hasSelectedText() ? le_->selectionStart() : le_->cursorPosition();
    return CharsOf(le_->text(), s);
  }
  void SetSelStart(int start) override { le_->setCursorPosition(Utf16Of(le_->text(), start)); }
  int SelLength() const override { return static_cast<int>(le_->selectedText().toUcs4().size()); }
  void Select(int start, int length) override {
    const QString t = le_->text();
    const int a = Utf16Of(t, start);
    const int b = Utf16Of(t, start + length);
    le_->setSelection(a, b - a);
  }
  std::string SelText() const override { return FromQ(le_->selectedText()); }
  void SetSelText(const std::string& text) override { le_->insert(ToQ(text)); }
  void SetReadOnly(bool on) override { le_->setReadOnly(on); }
  void Cut() override { le_->cut(); }
  void Copy() override { le_->copy(); }
  void Paste() override { le_->paste(); }
  void SelectAll() override { le_->selectAll(); }

  QLineEdit* line() const { return le_; }

 private:
  // Puts back the text last taken, once the change under way has finished.
  void UndoLater() {
    if (undo_due_) return;
    undo_due_ = true;
    QTimer::singleShot(0, le_, [this] {
      if (!undo_due_) return;
      undo_due_ = false;
      undoing_ = true;
      le_->setText(kept_);
      undoing_ = false;
    });
  }

  QLineEdit* le_;  // owned through widget
  QString kept_;
  bool undo_due_ = false;
  bool undoing_ = false;
};

const LineEditor& EditorOf(const TextField& f) { return static_cast<const LineEditor&>(f.impl()); }
}  // namespace

TextField::TextField() : WithFieldEvents(std::make_unique<LineEditor>(this)) {}
void TextField::SetPassword(bool on) {
  EditorOf(*this).line()->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}
bool TextField::Password() const { return EditorOf(*this).line()->echoMode() == QLineEdit::Password; }

}  // namespace fw
