#include "lock/Window5.h"

#include "app/Module1.h"
#include "book/Codec.h"
#include "book/ControlRows.h"
#include "book/Window1.h"
#include "framework/Application.h"
#include "framework/MsgBox.h"
#include "framework/Text.h"
#include "framework/database/WriteTransaction.h"

namespace kestrion {

namespace {
constexpr int kAnswerHeight = 309;

// Holds a flag up while it lives.
class Holding {
 public:
  explicit Holding(bool& flag) : flag_(flag) { flag_ = true; }
  ~Holding() { flag_ = false; }
  Holding(const Holding&) = delete;
  Holding& operator=(const Holding&) = delete;

 private:
  bool& flag_;
};

void ForgetTheLock() {
  Module1::GatemarkSQ = "";
  Module1::GatemarkPW = "";
  Module1::GatemarkSA = "";
}

// The name the implicit instance is registered under.
const char* const kImplicitName = "Window5.Window5";
}  // namespace

Window5& Window5::Instance() { return fw::ImplicitInstance<Window5>(kImplicitName); }

bool Window5::Asking() {
  auto* prompt = static_cast<Window5*>(fw::GetImplicitWindow(kImplicitName));
  return prompt && !prompt->passed_;
}

std::string Window5::Encrypt(const std::string& s) { return EncryptText(s); }

void Window5::Layout() {
  SetTitle("Kestrion is Locked");
  SetSize(310, 118);
  SetCloseButton(false);
  SetResizeable(false);
  SetMinimizeButton(false);
  SetMaximizeButton(false);
  SetFullScreen(false);
  SetMenuBarVisible(true);
  SetMinSize(64, 64);
  SetMaxSize(32000, 32000);
  SetBackColor(false, 0xFFFFFF);
  SetFrame(0);
  SetPlacement(0);
  // While the prompt is up no other window takes input, the hidden book included.
  SetModal(true);
  SetVisible(true);
}

void Window5::CreateControls() { _CreateControls0(); }

void Window5::_CreateControls0() {
  MakeLabel(*this, {"Label1", 25, 6, 265, 30, 0}, "Enter Access Password:", {.size = 20, .align = 1});
  MakeField(*this, {"TextField1", 25, 35, 219, 27, 1}, {.black = true, .masked = true});
  {
    fw::Rectangle& band = New<fw::Rectangle>("Rectangle1");
    band.SetPosition(75, 80, 164, 18);
    band.SetTabIndex(2);
    band.SetFillColor(0xD9F4FE);
    band.SetBorderWidth(1);
    band.SetTopLeftColor(0xD9F4FE);
    band.SetBottomRightColor(0xD6F2FF);
  }
  MakeLabel(*this, {"Label2", 48, 80, 219, 18, 3}, "I forgot my password", {.size = 0, .align = 1})
      .SetTextColor(0x76A4FF);
  MakeLabel(*this, {"Label3", 25, 122, 144, 30, 4}, "Security Question:", {.size = 16, .align = 1});
  MakeLabel(*this, {"Label4", 48, 156, 219, 82, 5}, "", {.size = 0, .multiline = true});
  MakeLabel(*this, {"Label5", 25, 259, 69, 30, 6}, "Answer:", {.size = 16, .align = 1});
  MakeField(*this, {"TextField2", 106, 259, 138, 27, 7}, {.black = true, .masked = true});
  MakeBevelButton(*this, {"GObutton1", 248, 35, 42, 27, 8}, "GO", {.black = true});
  MakeBevelButton(*this, {"GObutton2", 248, 259, 42, 27, 9}, "GO", {.black = true});

  FW_BIND(TextField1, KeyDown, TextField1_KeyDown);
  FW_BIND(Label2, MouseDown, Label2_MouseDown);
  FW_BIND(TextField2, KeyDown, TextField2_KeyDown);
  FW_BIND(GObutton1, Action, GObutton1_Action);
  FW_BIND(GObutton2, Action, GObutton2_Action);
}

fw::Label& Window5::Label1() { return Find<fw::Label>("Label1"); }
fw::TextField& Window5::TextField1() { return Find<fw::TextField>("TextField1"); }
fw::Rectangle& Window5::Rectangle1() { return Find<fw::Rectangle>("Rectangle1"); }
fw::Label& Window5::Label2() { return Find<fw::Label>("Label2"); }
fw::Label& Window5::Label3() { return Find<fw::Label>("Label3"); }
fw::Label& Window5::Label4() { return Find<fw::Label>("Label4"); }
fw::Label& Window5::Label5() { return Find<fw::Label>("Label5"); }
fw::TextField& Window5::TextField2() { return Find<fw::TextField>("TextField2"); }
fw::BevelButton& Window5::GObutton1() { return Find<fw::BevelButton>("GObutton1"); }
fw::BevelButton& Window5::GObutton2() { return Find<fw::BevelButton>("GObutton2"); }

bool Window5::TextField1_KeyDown(fw::TextField&, const std::string& key) {
  if (fw::Asc(key) > 127) return true;
  if (key == fw::Chr(13)) CheckProgramLock();
  return false;
}

bool Window5::TextField2_KeyDown(fw::TextField&, const std::string& key) {
  if (fw::Asc(key) > 127) return true;
  if (key == fw::Chr(13)) CheckProgramSQ();
  return false;
}

bool Window5::Label2_MouseDown(fw::Label&, int32_t, int32_t) {
  // Asked once: the answers are counted from here on, once in the run.
  if (!Ready() || answering_) return false;
  Holding asking(busy_);
  if (fw::AskYesNo("If you forgot your password and need to reset it you must answer the security question "
                   "correctly.           DO YOU WISH TO RESET YOUR PASSWORD?")) {
    answering_ = true;
    Label1().SetEnabled(false);
    TextField1().SetEnabled(false);
    GObutton1().SetEnabled(false);
    Window5::Instance().SetHeight(kAnswerHeight);
    // The question of the lock as the book holds it now.
    bool locked = false;
    Window1::Instance().ReadProgramLock(locked);
    Label4().SetText(Module1::GatemarkSQ);
    Module1::counter = 0;
    TextField2().SetFocus();
    Label2().SetEnabled(false);
  }
  return false;
}

void Window5::GObutton1_Action(fw::BevelButton&) { CheckProgramLock(); }
void Window5::GObutton2_Action(fw::BevelButton&) { CheckProgramSQ(); }

bool Window5::Event_KeyDown(const std::string&) {
  // Keys that no field took are left alone.
  return false;
}

bool Window5::Event_CloseRequested() {
  // There is no close box; a close from the window manager is the user's way
  // out while the book is locked. Once passed, the prompt is only hidden.
  if (passed_) return true;
  shutting_down_ = true;
  ForgetTheLock();
  fw::Quit(0);
  return true;
}

bool Window5::Ready() const { return !busy_ && !shutting_down_ && !passed_; }

void Window5::ShutDown(const std::string& message) {
  shutting_down_ = true;
  fw::MsgBox(message);
  ForgetTheLock();
  fw::Quit(0);
}

// A message lets events in while it is up, another program's presses through
// the accessibility interface among them: each try is counted before it is
// told, and no other is checked until the message is closed.
void Window5::CheckProgramLock() {
  // Once the user went on to the security question, no password is taken.
  if (!Ready() || answering_) return;
  Holding checking(busy_);
  // Against the lock as the book holds it now: another copy of the program
  // may have changed or removed it since this one started.
  bool locked = false;
  if (!Window1::Instance().ReadProgramLock(locked)) return;
  if (!locked) {
    PassWordAccepted();
    return;
  }
  // Compared as it was stored: without the blanks and line ends around it.
  if (!fw::Equals(fw::Trim(TextField1().Text()), Module1::GatemarkPW)) {
    if (Module1::counter >= 2) {
      Window5::Instance().SetVisible(false);
      ShutDown("Incorrect Password, Access Denied.  Kestrion is shutting down.");
      return;
    }
    Module1::counter += 1;
    fw::MsgBox("Invalid Password, Try Again");
    TextField1().SetText("");
    return;
  }
  PassWordAccepted();
}

void Window5::CheckProgramSQ() {
  // No answer is taken before the user asked for the security question.
  if (!Ready() || !answering_) return;
  Holding checking(busy_);
  // Against the lock as the book holds it now, kept so until the lock
  // answered is removed: no other copy's new lock can be taken for it.
  Window1& main = Window1::Instance();
  if (!main.PassDataBase) return;
  fw::WriteTransaction hold(*main.PassDataBase);
  bool locked = false;
  if (!main.ReadProgramLock(locked, &hold)) return;
  if (!locked) {
    hold.Rollback();
    PassWordAccepted();
    return;
  }
  if (!fw::Equals(fw::Trim(TextField2().Text()), Module1::GatemarkSA)) {
    hold.Rollback();
    TextField2().SetText("");
    TextField2().SetFocus();
    if (Module1::counter >= 3) {
      // The prompt stays up behind the message.
      ShutDown("Access Denied, Kestrion is shutting down.");
      return;
    }
    Module1::counter += 1;
    fw::MsgBox("Invalid Security Question Answer, Try Again");
    return;
  }
  // The lock goes now, before the message says it is gone: however the run
  // ends after this, the book no longer asks. Refused, the user is told so,
  // and the book opens still locked, as after a right password.
  const bool removed = main.DeleteProgramLock(hold);
  passed_ = true;
  Window5::Instance().SetVisible(false);
  main.SetVisible(true);
  Module1::counter = 0;
  ForgetTheLock();
  if (removed)
    fw::MsgBox(
        "Your Gatemark program has been Unlocked and the password deleted.  No password is required to run "
        "Kestrion!  If you wish to create a new lock, then choose LOCK PROGRAM from the FILE menu.");
}

void Window5::PassWordAccepted() {
  passed_ = true;
  Window5::Instance().SetVisible(false);
  Window1::Instance().SetVisible(true);
  Module1::counter = 0;
  ForgetTheLock();
}

}  // namespace kestrion
