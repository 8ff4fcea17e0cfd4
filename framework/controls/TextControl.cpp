/*
 * TextControl forwards text and selection calls to the Editor that its base Control holds. Calls
 * that change the text (SetText, SetSelText, Cut, Paste) run inside a ProgramEdit guard, which
 * marks the editor's change as the program's own while it runs. Negative selection starts and
 * lengths are clamped to zero.
 */
#include "framework/controls/TextControl.h"

#include "framework/qt/TextEditor.h"

namespace fw {

TextControl::TextControl(std::unique_ptr<Editor> editor) : Control(std::move(editor)) {}

// The downcast holds because the only constructor takes an Editor.
TextControl::Editor& TextControl::editor() { return static_cast<Editor&>(impl()); }
const TextControl::Editor& TextControl::editor() const { return static_cast<const Editor&>(impl()); }

namespace {
// Marks the change that runs while it lives as the program's own.
class ProgramEdit {
 public:
  // Keeps the earlier flag so that a nested guard restores the outer mark, not false.
  explicit ProgramEdit(TextControl::Editor& e) : e_(e), was_(e.program_edit) { e_.program_edit = true; }
  ~ProgramEdit() { e_.program_edit = was_; }
  ProgramEdit(const ProgramEdit&) = delete;
  ProgramEdit& operator=(const ProgramEdit&) = delete;

 private:
  TextControl::Editor& e_;
  bool was_;
};
}  // namespace

std::string TextControl::Text() const { return editor().Text(); }
void TextControl::SetText(const std::string& text) {
  ProgramEdit mine(editor());
  editor().SetText(text);
}
int TextControl::SelStart() const { return editor().SelStart(); }
void TextControl::SetSelStart(int start) { editor().SetSelStart(start < 0 ? 0 : start); }
int TextControl::SelLength() const { return editor().SelLength(); }
// Keeps the current start; for example, SetSelLength(-3) selects nothing at SelStart.
void TextControl::SetSelLength(int length) { editor().Select(SelStart(), length < 0 ? 0 : length); }
std::string TextControl::SelText() const { return editor().SelText(); }
void TextControl::SetSelText(const std::string& text) {
  ProgramEdit mine(editor());
  editor().SetSelText(text);
}
void TextControl::SetReadOnly(bool on) { editor().SetReadOnly(on); }
void TextControl::Cut() {
  ProgramEdit mine(editor());
  editor().Cut();
}
// Copy leaves the text unchanged, so it needs no guard.
void TextControl::Copy() { editor().Copy(); }
void TextControl::Paste() {
  ProgramEdit mine(editor());
  editor().Paste();
}
void TextControl::SelectAll() { editor().SelectAll(); }

}  // namespace fw
