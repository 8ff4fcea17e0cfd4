// "Kestrion Program Lock", the set-up window of File > "Lock Program...": its
// layout and texts, its key filters, the checks of "Lock Program Now", what
// it stores (never a text the codec would alter), and its "Cancel" and close
// box.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LockFixture.h"
#include "framework/Clipboard.h"
#include "framework/Text.h"

namespace kestrion {
namespace {

using namespace locktest;
using fw::testing::Place;

// Every test of this fixture starts the program and opens the set-up window through File > "Lock
// Program...", keeping the book in main_ and the window in w_; TearDown stops the program, so each
// test begins from a fresh start. SetUpRefuses and SetUpCannotStore inherit this start.
class LockSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = &Start();
    ASSERT_TRUE(fw::testing::ChooseMenuItem(*main_, "FileLockProgram"));
    w_ = SetUpWindow();
    ASSERT_NE(w_, nullptr);
  }
  // Runs even when an ASSERT in SetUp ended the test early, so a failed start still leaves the
  // program stopped for the next test.
  void TearDown() override { Stop(); }

  void Fill(const std::string& pw1, const std::string& pw2, const std::string& q, const std::string& a) {
    fw::testing::TypeText(w_->GatemarkText1(), pw1);
    fw::testing::TypeText(w_->GatemarkText2(), pw2);
    fw::testing::TypeText(w_->SecurityQtext(), q);
    fw::testing::TypeText(w_->SecurityAtext(), a);
  }
  // The events are processed after the click so that what the button leaves queued has run before
  // the test looks at boxes, the stored rows or the windows.
  void LockNow() {
    fw::testing::Click(w_->LockProgramNow());
    fw::testing::ProcessEvents();
  }

  Window1* main_ = nullptr;
  // w_ is not reset when the window closes; after the close box the close-box test asks
  // SetUpWindow() again instead of using it.
  Window4* w_ = nullptr;
};

TEST_F(LockSetUp, EveryControlStandsInItsPlaceWithItsText) {
  EXPECT_EQ(w_->Title(), "Kestrion Program Lock");
  EXPECT_EQ(w_->Width(), 607);
  EXPECT_EQ(w_->Height(), 364);
  // The height on screen must equal the set height, so no title bar or frame is taken out of the
  // 364.
  EXPECT_EQ(fw::testing::ClientHeightOnScreen(*w_), 364);
  EXPECT_TRUE(w_->HasCloseButton());
  EXPECT_TRUE(OnScreen(w_));

  struct Expect {
    fw::Control* c;
    // Placed on screen with width and height as its last two numbers, e.g. the first password
    // field {356, 112, 150, 22} is 150 wide and 22 high.
    Place place;
    std::string text;
  };
  const std::vector<Expect> all = {
      {&w_->Label1(), {18, 15, 570, 85},
       "Create and confirm your password below to create a program lock.  If you create a program lock, you will "
       "be required to enter this password every time you start Kestrion.  This would be necessary if you are "
       "using Kestrion on a multi-user computer so other users would not be able to access your passwords.  DO "
       "NOT FORGET YOUR PROGRAM LOCK because it will be the only way to access your passwords in the future."},
      {&w_->Label2(), {101, 114, 252, 20}, "Enter Your Kestrion Program Lock:"},
      {&w_->Label3(), {102, 146, 251, 20}, "Confirm Your Kestrion Program Lock:"},
      {&w_->GatemarkText1(), {356, 112, 150, 22}, ""},
      {&w_->GatemarkText2(), {356, 144, 150, 22}, ""},
      {&w_->Label4(), {18, 178, 570, 68},
       "Create and Enter your own custom security question below which will be used to reset your password if "
       "your program lock is fogotten:  (for example, \"What is Your Mother's Maiden Name?\") :"},
      {&w_->SecurityQtext(), {18, 236, 570, 22}, ""},
      {&w_->Label5(), {18, 276, 311, 20}, "Enter the answer to your security question here:"},
      {&w_->SecurityAtext(), {341, 274, 247, 22}, ""},
      {&w_->LockProgramNow(), {449, 324, 139, 20}, "Lock Program Now"},
      {&w_->CancelWindow4(), {18, 324, 80, 20}, "Cancel"},
  };
  // The count must match as well, so a control made beyond the table fails here rather than going
  // unchecked.
  ASSERT_EQ(w_->Controls().size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const Expect& e = all[i];
    SCOPED_TRACE(e.c->Name());
    // The table's order is the order in which the window makes its controls; the Tab test below
    // relies on the same order.
    EXPECT_EQ(w_->Controls()[i], e.c) << "made out of order";
    EXPECT_EQ(fw::testing::PlaceOnScreen(*e.c), e.place);
    EXPECT_TRUE(fw::testing::IsSeenOnScreen(*e.c));
    std::string text;
    if (auto* l = dynamic_cast<fw::Label*>(e.c)) {
      text = l->Text();
      // The words fit their place, wrapped or on one line.
      const auto room = fw::testing::TextExtentOnScreen(*l);
      EXPECT_LE(room.width, e.place.width);
      EXPECT_LE(room.height, e.place.height);
    } else if (auto* f = dynamic_cast<fw::TextField*>(e.c)) {
      text = f->Text();
    } else if (auto* b = dynamic_cast<fw::PushButton*>(e.c)) {
      text = b->Caption();
      // A caption needs 8 pixels to spare: "Lock Program Now" has 139, so its text may take at
      // most 131.
      EXPECT_LE(fw::testing::TextExtentOnScreen(*b).width + 8, e.place.width);
    }
    EXPECT_EQ(text, e.text);
  }
  // The two password fields mask what is typed; question and answer show it.
  EXPECT_TRUE(w_->GatemarkText1().Password());
  EXPECT_TRUE(w_->GatemarkText2().Password());
  EXPECT_FALSE(w_->SecurityQtext().Password());
  EXPECT_FALSE(w_->SecurityAtext().Password());
}

TEST_F(LockSetUp, FieldsTakeOnlyCharactersBelow128AndReturnLocksNothing) {
  fw::TextField* fields[] = {&w_->GatemarkText1(), &w_->GatemarkText2(), &w_->SecurityQtext(), &w_->SecurityAtext()};
  for (fw::TextField* f : fields) {
    // Each of the four fields receives the same text, so all four end with "az!".
    fw::testing::TypeText(*f, "a\xC3\xA9z\xE2\x82\xAC!");  // a é z € !
    EXPECT_EQ(f->Text(), "az!") << f->Name();
    // Return and Tab pass; Return presses no button here.
    fw::testing::PressKey(*f, fw::testing::Key::Return);
  }
  // With all four fields holding "az!", a press of "Lock Program Now" would pass every check and
  // store a lock; no box and no stored lock show that Return pressed nothing.
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_FALSE(StoredLock());
  // Tab goes through the fields in the order of the table.
  fw::testing::PressKey(w_->GatemarkText1(), fw::testing::Key::Tab);
  EXPECT_TRUE(w_->GatemarkText2().HasFocus());
  fw::testing::PressKey(w_->GatemarkText2(), fw::testing::Key::Tab);
  EXPECT_TRUE(w_->SecurityQtext().HasFocus());
  fw::testing::PressKey(w_->SecurityQtext(), fw::testing::Key::Tab);
  EXPECT_TRUE(w_->SecurityAtext().HasFocus());
}

struct Refused {
  const char* name;
  std::string pw1, pw2, q, a;
  // Compared by address against &kNoMatch, so it must point to the shared constant, not to a copy
  // of its text.
  const std::string* message;
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class SetUpRefuses : public LockSetUp, public ::testing::WithParamInterface<Refused> {};

TEST_P(SetUpRefuses, SaysWhyAndStoresNothing) {
  const Refused& r = GetParam();
  Fill(r.pw1, r.pw2, r.q, r.a);
  // The focus is put on the answer, so a focus found on the first password afterwards can only
  // come from the mismatch handling.
  w_->SecurityAtext().SetFocus();
  LockNow();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{*r.message});
  EXPECT_FALSE(StoredLock());
  EXPECT_TRUE(StoredRows().empty());
  EXPECT_TRUE(OnScreen(w_));
  // The fields keep what was typed; a mismatch sends the user to the first password.
  EXPECT_EQ(w_->GatemarkText1().Text(), r.pw1);
  EXPECT_EQ(w_->SecurityAtext().Text(), r.a);
  if (r.message == &kNoMatch) { EXPECT_TRUE(w_->GatemarkText1().HasFocus()); }
  // The menu item stays on, and no password is held in Module1: a refused lock switches nothing.
  EXPECT_TRUE(main_->FileLockProgram().AutoEnable());
  EXPECT_EQ(Module1::GatemarkPW, "");
}

// The empty first argument leaves the test names without a prefix. "TrailingBlank" pairs "pw" with
// "pw ", which are refused as a mismatch even though both would be stored as "pw", so the
// comparison is made before trimming.
INSTANTIATE_TEST_SUITE_P(
    , SetUpRefuses,
    ::testing::Values(Refused{"AllEmpty", "", "", "", "", &kAllFields},
                      Refused{"NoPassword", "", "pw", "Q", "A", &kAllFields},
                      Refused{"PasswordOfBlanks", "   ", "   ", "Q", "A", &kAllFields},
                      Refused{"NoConfirmation", "pw", "", "Q", "A", &kAllFields},
                      Refused{"NoQuestion", "pw", "pw", "", "A", &kAllFields},
                      Refused{"NoAnswer", "pw", "pw", "Q", "", &kAllFields},
                      // Stored trimmed, blanks alone would be stored empty.
                      Refused{"ConfirmationOfBlanks", "pw", "  ", "Q", "A", &kAllFields},
                      Refused{"QuestionOfBlanks", "pw", "pw", "   ", "A", &kAllFields},
                      Refused{"AnswerOfBlanks", "pw", "pw", "Q", "  ", &kAllFields},
                      Refused{"TrailingBlank", "pw", "pw ", "Q", "A", &kNoMatch},
                      Refused{"Different", "pw1", "pw2", "Q", "A", &kNoMatch}),
    [](const auto& info) { return std::string(info.param.name); });

// --- what the codec cannot store --------------------------------------------

enum class Way { Pasted, InputMethod };
struct Unstorable {
  const char* name;
  const char* field;  // the field the text goes into; both passwords for a password
  Way way;
  std::string text;
  // The name the message gives the field at its start; it is not the label's text on screen.
  const char* label;
  std::string described;  // "" when the message must not show the character
};
void PrintTo(const Unstorable& c, std::ostream* os) { *os << c.name; }

// Both password cases leave described empty, so the message must not repeat what was pasted; the
// two no-break-space cases put the character inside the answer and at its end.
const Unstorable kUnstorable[] = {
    {"AccentPastedIntoThePassword", "GatemarkText1", Way::Pasted, "p\xC3\xA4ss", "Enter Your Kestrion Program Lock",
     ""},
    {"TabPastedAfterThePassword", "GatemarkText1", Way::Pasted, "pass\t", "Enter Your Kestrion Program Lock", ""},
    {"AccentComposedIntoTheQuestion", "SecurityQtext", Way::InputMethod, "Caf\xC3\xA9?", "Security Question",
     "the character \"\xC3\xA9\" (U+00E9)"},
    {"NoBreakSpacePastedIntoTheAnswer", "SecurityAtext", Way::Pasted, "Elm\xC2\xA0Street",
     "Enter the answer to your security question here", "(U+00A0)"},
    {"NoBreakSpacePastedAfterTheAnswer", "SecurityAtext", Way::Pasted, "Elm\xC2\xA0",
     "Enter the answer to your security question here", "(U+00A0)"},
};

// Put brings text in by paste or by an input method's commit, because typing drops every character
// at 128 and above, as the key-filter test shows.
class SetUpCannotStore : public LockSetUp, public ::testing::WithParamInterface<Unstorable> {
 protected:
  void Put(fw::TextField& f, const Unstorable& c) {
    // The field is emptied first so that it holds exactly the case's text; the ASSERT below stops
    // the test if the text did not arrive whole, since the refusal would then go untested.
    f.SetText("");
    if (c.way == Way::Pasted) {
      fw::testing::MoveFocusTo(f);
      fw::Clipboard().SetText(c.text);
      // The shortcut is pressed on the window and acts on the focused field, which is why the
      // focus is moved first.
      fw::testing::PressShortcut(*w_, 'v');
    } else {
      fw::testing::CommitInputMethodText(f, c.text);
    }
    ASSERT_EQ(f.Text(), c.text) << "the text reached the field";
  }
};

TEST_P(SetUpCannotStore, RefusesTheLockNamingTheField) {
  const Unstorable& c = GetParam();
  // Every field starts storable, so only the case's text can be the reason for a refusal.
  Fill("pass", "pass", "Street?", "Elm");
  fw::TextField& field = w_->Find<fw::TextField>(c.field);
  Put(field, c);
  // For a password both fields get the same text, so they match and the refusal cannot be a
  // mismatch.
  if (field.Name() == "GatemarkText1") Put(w_->GatemarkText2(), c);
  // The focus is left on Cancel, so the focus found on the field afterwards shows that the check
  // sent the user there.
  w_->CancelWindow4().SetFocus();
  const std::vector<std::string> typed = {w_->GatemarkText1().Text(), w_->GatemarkText2().Text(),
                                          w_->SecurityQtext().Text(), w_->SecurityAtext().Text()};
  LockNow();

  ASSERT_EQ(BoxTexts().size(), 1u);
  const std::string box = BoxTexts()[0];
  // rfind from position 0 tests that the box begins with the text.
  EXPECT_EQ(box.rfind(std::string("The field \"") + c.label + "\" holds ", 0), 0u) << box;
  if (c.described.empty()) {
    EXPECT_EQ(box.find(c.text), std::string::npos) << "a password's character is not shown: " << box;
  } else {
    EXPECT_NE(box.find(c.described), std::string::npos) << box;
  }
  EXPECT_NE(box.find("the program lock was not created"), std::string::npos) << box;
  // Nothing written, nothing switched; the window stays with what was typed.
  EXPECT_TRUE(StoredRows().empty());
  EXPECT_TRUE(main_->FileLockProgram().AutoEnable());
  EXPECT_EQ(Module1::GatemarkPW, "");
  EXPECT_FALSE(Module1::GatemarkCreate);
  // The same object is still the set-up window: it was not closed and made again.
  ASSERT_EQ(SetUpWindow(), w_);
  EXPECT_TRUE(OnScreen(w_));
  EXPECT_EQ((std::vector<std::string>{w_->GatemarkText1().Text(), w_->GatemarkText2().Text(),
                                      w_->SecurityQtext().Text(), w_->SecurityAtext().Text()}),
            typed);
  EXPECT_TRUE(field.HasFocus());
}

INSTANTIATE_TEST_SUITE_P(Characters, SetUpCannotStore, ::testing::ValuesIn(kUnstorable),
                         [](const ::testing::TestParamInfo<Unstorable>& i) { return std::string(i.param.name); });

// Made as a plain test because it needs two starts: a refused paste, then a retyped password that
// locks, then a start that takes it.
TEST(SetUpCannotStoreThenStores, ThePasswordMadeGoodLocksAndOpensTheBookNextTime) {
  Window1& main = Start();
  ASSERT_TRUE(fw::testing::ChooseMenuItem(main, "FileLockProgram"));
  Window4& w = *SetUpWindow();
  for (fw::TextField* f : {&w.GatemarkText1(), &w.GatemarkText2()}) {
    fw::testing::MoveFocusTo(*f);
    fw::Clipboard().SetText("p\xC3\xA4ss");
    fw::testing::PressShortcut(w, 'v');
  }
  fw::testing::TypeText(w.SecurityQtext(), "Street?");
  fw::testing::TypeText(w.SecurityAtext(), "Elm");
  fw::testing::Click(w.LockProgramNow());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_FALSE(StoredLock());
  // The user types it again, as the codec can keep it.
  for (fw::TextField* f : {&w.GatemarkText1(), &w.GatemarkText2()}) {
    // Emptied before typing so the retyped text replaces the pasted one instead of joining it.
    f->SetText("");
    fw::testing::TypeText(*f, "pass");
  }
  fw::testing::ClearShownBoxes();
  fw::testing::Click(w.LockProgramNow());
  fw::testing::ProcessEvents();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kLocked});
  Stop();
  Start();
  GivePassword("pass");
  EXPECT_TRUE(OnScreen(&Window1::Instance()));
  Stop();
}

TEST_F(LockSetUp, LockProgramNowStoresTheTrimmedLockAndClosesTheWindow) {
  // The confirmation may differ in letter case; blanks around are dropped.
  Fill("  My Secret ", "  mY sECRET ", "  First school?  ", " Elm Street ");
  LockNow();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kLocked});
  auto lock = StoredLock();
  ASSERT_TRUE(lock);
  // The first field's text, trimmed: "  My Secret " becomes "My Secret", and the confirmation's
  // letter case is not kept.
  EXPECT_EQ(lock->password, "My Secret");  // as typed first
  EXPECT_EQ(lock->user, "First school?");
  EXPECT_EQ(lock->notes, "Elm Street");
  EXPECT_FALSE(Module1::GatemarkCreate);
  EXPECT_FALSE(main_->FileLockProgram().AutoEnable());
  EXPECT_TRUE(main_->FileUnLockProgram().AutoEnable());
  // Closed, not hidden; the book is shown.
  EXPECT_EQ(SetUpWindow(), nullptr);
  EXPECT_TRUE(OnScreen(main_));
}

// A message of "Lock Program Now" lets events in while it is up: another
// program's press of the button then, through the accessibility interface,
// makes no second lock, whatever it typed into the fields first.
TEST_F(LockSetUp, APressWhileItsMessageIsUpMakesNoSecondLock) {
  // The first round meets the mismatch message ("one" against "two"), the second the lock message;
  // in each, the hook fires only once, on the first box with that text.
  for (const std::string& during : {kNoMatch, kLocked}) {
    SCOPED_TRACE(during);
    bool pressed = false;
    fw::testing::OnBoxShown([&](const fw::testing::ShownBox& b) {
      if (pressed || b.text != during) return;
      pressed = true;
      // Both password fields get "planted", so a press taken while the box is up would pass the
      // match check and could store a second lock.
      for (fw::TextField* f : {&w_->GatemarkText1(), &w_->GatemarkText2()})
        ASSERT_TRUE(fw::testing::AccessibleSetText(*f, "planted", fw::testing::AccessibleEdit::SetValue));
      fw::testing::AccessiblePress(w_->LockProgramNow());
    });
    Fill(during == kNoMatch ? "one" : "two", "two", "Q", "A");
    LockNow();
    fw::testing::OnBoxShown(nullptr);
    EXPECT_TRUE(pressed);
    if (during == kNoMatch) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNoMatch});
      // Emptied and cleared so that the second round's Fill starts from empty fields and the boxes
      // count only that round.
      for (fw::TextField* f : {&w_->GatemarkText1(), &w_->GatemarkText2(), &w_->SecurityQtext(),
                               &w_->SecurityAtext()})
        f->SetText("");
      fw::testing::ClearShownBoxes();
    }
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kLocked});
  int locks = 0;
  for (const StoredRow& r : StoredRows()) locks += fw::Equals(r.site, kLockKey) ? 1 : 0;
  // Exactly one row stored under the lock key, and its password "two" shows that the planted text
  // was not stored.
  EXPECT_EQ(locks, 1);
  ASSERT_TRUE(StoredLock());
  EXPECT_EQ(StoredLock()->password, "two");
}

TEST_F(LockSetUp, CancelEmptiesTheFieldsAndTheSameWindowComesBack) {
  // The book is hidden first, so finding it on screen afterwards can only come from Cancel.
  main_->SetVisible(false);
  Fill("pw", "pw", "Q", "A");
  fw::testing::Click(w_->CancelWindow4());
  fw::testing::ProcessEvents();
  EXPECT_FALSE(OnScreen(w_));
  EXPECT_TRUE(OnScreen(main_));
  EXPECT_FALSE(StoredLock());
  EXPECT_TRUE(BoxTexts().empty());

  ASSERT_TRUE(fw::testing::ChooseMenuItem(*main_, "FileLockProgram"));
  fw::testing::ProcessEvents();
  // Cancel hides the window rather than closing it: the menu brings back the same object, emptied
  // and with the first password focused.
  EXPECT_EQ(SetUpWindow(), w_);
  EXPECT_TRUE(OnScreen(w_));
  for (fw::TextField* f : {&w_->GatemarkText1(), &w_->GatemarkText2(), &w_->SecurityQtext(), &w_->SecurityAtext()})
    EXPECT_EQ(f->Text(), "") << f->Name();
  EXPECT_TRUE(w_->GatemarkText1().HasFocus());
}

TEST_F(LockSetUp, TheCloseBoxShowsTheBookAndTheNextLockProgramMakesAFreshWindow) {
  // The book is hidden first, for the same reason as in the Cancel test; the close box, unlike
  // Cancel, closes the window, so the menu must make a new one with empty fields.
  main_->SetVisible(false);
  Fill("pw", "", "Q", "A");
  fw::testing::ClickCloseBox(*w_);
  fw::testing::ProcessEvents();
  EXPECT_EQ(SetUpWindow(), nullptr);
  EXPECT_TRUE(OnScreen(main_));
  EXPECT_FALSE(StoredLock());

  ASSERT_TRUE(fw::testing::ChooseMenuItem(*main_, "FileLockProgram"));
  Window4* fresh = SetUpWindow();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(OnScreen(fresh));
  EXPECT_EQ(fresh->GatemarkText1().Text(), "");
  EXPECT_EQ(fresh->SecurityQtext().Text(), "");
}

}  // namespace
}  // namespace kestrion
