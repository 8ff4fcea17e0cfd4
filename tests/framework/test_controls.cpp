// The framework's windows and controls as a program sees them: text changes,
// key filters, message boxes, the clipboard, the note player, resources.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "framework/Application.h"
#include "framework/Clipboard.h"
#include "framework/Controls.h"
#include "framework/EventLoop.h"
#include "framework/FolderItem.h"
#include "framework/MenuItem.h"
#include "framework/MsgBox.h"
#include "framework/Shell.h"
#include "framework/SpecialFolder.h"
#include "framework/Window.h"
#include "framework/testing/Drivers.h"
#include "framework/testing/EventLog.h"

namespace {

using fw::testing::Key;

// A small window with one of each text control, counting their events.
class Probe : public fw::Window {
 public:
  // Counters each test reads as a difference or, on a fresh instance, as an absolute value; the
  // window stays alive between tests, so its state carries over unless a test closes it.
  int field_changes = 0, area_changes = 0, opened = 0, closed = 0;
  std::string keys_seen;
  // One letter per creation step, so the first test can check that the steps run as Layout,
  // CreateControls, AddMenuHandlers, then Event_Open.
  std::string order;

  void Layout() override {
    order += "L";
    SetTitle("Probe");
    SetSize(300, 200);
    SetVisible(true);
  }
  void CreateControls() override {
    order += "C";
    auto& f = New<fw::TextField>("Field");
    f.SetPosition(10, 10, 200, 24);
    // Raised once per change of text; the TextChange cases show an unchanged SetText does not
    // reach it.
    f.TextChange = [this](fw::TextField&) { ++field_changes; };
    // Swallows every character of code 128 or more, as the program's fields do.
    f.KeyDown = [this](fw::TextField&, const std::string& key) {
      // Records every key before the filter decides, so keys_seen also holds the keys that get
      // swallowed.
      keys_seen += key;
      // Returning true swallows the key. A UTF-8 character outside ASCII has a lead byte of 128 or
      // more, so in "aé😀b" only a and b reach the text.
      return !key.empty() && static_cast<unsigned char>(key[0]) >= 128;
    };
    auto& a = New<fw::TextArea>("Area");
    a.SetPosition(10, 40, 200, 60);
    a.TextChange = [this](fw::TextArea&) { ++area_changes; };
    // Used only by the NotePlayer test, which looks it up by this name.
    New<fw::NotePlayer>("Player");
  }
  void AddMenuHandlers(fw::Window&) override { order += "M"; }
  void Event_Open() override {
    order += "O";
    ++opened;
    // The window under construction is already the class's implicit instance.
    self_during_open = fw::GetImplicitWindow("Probe.Probe");
  }
  void Event_Close() override { ++closed; }
  fw::Window* self_during_open = nullptr;

  fw::TextField& Field() { return Find<fw::TextField>("Field"); }
  fw::TextArea& Area() { return Find<fw::TextArea>("Area"); }
};

// Every test reaches the window through this, so they all share one instance until a test closes
// it.
Probe& TheProbe() { return fw::ImplicitInstance<Probe>("Probe.Probe"); }

TEST(Window, CreationEventsInOrderAndOneInstance) {
  Probe& p = TheProbe();
  // "LCMO" means Layout, CreateControls, AddMenuHandlers and Event_Open each ran once, in that
  // order.
  EXPECT_EQ(p.order, "LCMO");
  EXPECT_EQ(p.self_during_open, &p);
  EXPECT_EQ(&TheProbe(), &p);
  EXPECT_EQ(p.opened, 1);
  // Hiding keeps the instance; closing ends it and the next request makes a new one.
  p.SetVisible(false);
  EXPECT_EQ(&TheProbe(), &p);
  // Closing must run Event_Close and drop the implicit instance at once, before any events are
  // processed.
  fw::testing::ClickCloseBox(p);
  EXPECT_EQ(p.closed, 1);
  EXPECT_EQ(fw::GetImplicitWindow("Probe.Probe"), nullptr);
  // Pending events run before the next instance is requested and the windows are counted.
  fw::testing::ProcessEvents();
  Probe& again = TheProbe();
  // opened is 1, not 2, because this is a new object whose counters start at zero.
  EXPECT_EQ(again.opened, 1);
  // Only the new window is listed, so the closed one is gone.
  EXPECT_EQ(fw::AllWindows().size(), 1u);
}

TEST(Window, WithoutCloseBoxRefusesToClose) {
  Probe& p = TheProbe();
  // With the close box turned off, a click on it neither raises Event_Close nor drops the
  // instance.
  p.SetCloseButton(false);
  fw::testing::ClickCloseBox(p);
  EXPECT_EQ(p.closed, 0);
  EXPECT_EQ(fw::GetImplicitWindow("Probe.Probe"), &p);
}

// A name holds one control; asking for a name or class that is not there is
// an error the caller can catch, never a dangling reference.
TEST(Window, ControlNamesAreUniqueAndUnknownNamesAreErrors) {
  Probe& p = TheProbe();
  fw::TextField& field = p.Field();
  const size_t count = p.Controls().size();
  // A second control under a taken name throws; the old field is kept and no control is added.
  EXPECT_THROW(p.New<fw::TextField>("Field"), std::invalid_argument);
  EXPECT_EQ(&p.Field(), &field);
  ASSERT_EQ(p.Controls().size(), count);
  // Every listed control can be found again by its own name.
  for (fw::Control* c : p.Controls()) EXPECT_EQ(p.ControlByName(c->Name()), c);
  fw::testing::TypeText(p.Field(), "still here");
  EXPECT_EQ(p.Field().Text(), "still here");

  EXPECT_EQ(p.ControlByName("Nothing"), nullptr);
  EXPECT_THROW(p.Find<fw::TextField>("Nothing"), std::out_of_range);
  // The name exists but holds a TextField, so asking for it as a TextArea throws std::bad_cast.
  EXPECT_THROW(p.Find<fw::TextArea>("Field"), std::bad_cast);
  const Probe& seen = p;
  // Find also works through a const window and gives back the same control.
  EXPECT_EQ(&seen.Find<fw::TextField>("Field"), &field);

  // The window still goes cleanly.
  fw::testing::ClickCloseBox(p);
  fw::testing::ProcessEvents();
  EXPECT_EQ(fw::GetImplicitWindow("Probe.Probe"), nullptr);
}

// A class asking for the implicit window of a name that another class holds.
TEST(Window, AnImplicitInstanceOfAnotherClassUnderTheNameIsAnError) {
  // A class with no controls or events; it only has to differ from Probe.
  class Other : public fw::Window {};
  Probe& p = TheProbe();
  // The name is already held by a Probe, so asking for it as another class throws and leaves the
  // Probe in place.
  EXPECT_THROW(fw::ImplicitInstance<Other>("Probe.Probe"), std::logic_error);
  EXPECT_EQ(&TheProbe(), &p);
  // The failed request made no second window.
  EXPECT_EQ(fw::AllWindows().size(), 1u);
}

TEST(TextChange, RaisedByTypingAndByTheProgramButNeverForAnUnchangedText) {
  Probe& p = TheProbe();
  struct Case {
    const char* what;
    std::function<void()> act;
    int field, area;
  };
  // Each case gives the expected number of new TextChange events for the field and the area; cases
  // run in order, so each starts from the text the one before it left.
  const Case cases[] = {
      {"program sets field", [&] { p.Field().SetText("abc"); }, 1, 0},
      {"program sets same field text", [&] { p.Field().SetText("abc"); }, 0, 0},
      {"program empties field", [&] { p.Field().SetText(""); }, 1, 0},
      {"program empties empty field", [&] { p.Field().SetText(""); }, 0, 0},
      {"user types two characters", [&] { fw::testing::TypeText(p.Field(), "xy"); }, 2, 0},
      {"program sets area", [&] { p.Area().SetText("one\ntwo"); }, 0, 1},
      {"program sets same area text", [&] { p.Area().SetText("one\ntwo"); }, 0, 0},
      {"program empties area", [&] { p.Area().SetText(""); }, 0, 1},
      {"user types into area", [&] { fw::testing::TypeText(p.Area(), "q"); }, 0, 1},
  };
  for (const Case& c : cases) {
    const int f0 = p.field_changes, a0 = p.area_changes;
    c.act();
    EXPECT_EQ(p.field_changes - f0, c.field) << c.what;
    EXPECT_EQ(p.area_changes - a0, c.area) << c.what;
  }
  // The last field change was the typed "xy" on the empty field.
  EXPECT_EQ(p.Field().Text(), "xy");
}

TEST(KeyDown, ASwallowedKeyChangesNothingAndOthersArrive) {
  Probe& p = TheProbe();
  // é and 😀 are swallowed by the KeyDown filter, yet all four keys are recorded.
  fw::testing::TypeText(p.Field(), "aé😀b");
  EXPECT_EQ(p.Field().Text(), "ab");
  EXPECT_EQ(p.keys_seen, "aé😀b");
  fw::testing::PressKey(p.Field(), Key::Return);
  fw::testing::PressKey(p.Field(), Key::Escape);
  // Return and Escape arrive as the one-byte strings CR and ESC, and the filter lets both through.
  EXPECT_EQ(p.keys_seen.substr(p.keys_seen.size() - 2), "\r\x1b");
}

TEST(Selection, CountsCharactersNotBytes) {
  Probe& p = TheProbe();
  p.Field().SetText("é😀xyz");
  // Positions count characters, so the emoji is one: é is 0, 😀 is 1 and x is 2; start 2 with
  // length 2 selects "xy".
  p.Field().SetSelStart(2);
  p.Field().SetSelLength(2);
  EXPECT_EQ(p.Field().SelStart(), 2);
  EXPECT_EQ(p.Field().SelLength(), 2);
  EXPECT_EQ(p.Field().SelText(), "xy");
  p.Field().SetSelText("Ω");
  // Replacing the selection "xy" with Ω leaves "é😀" before it and "z" after it.
  EXPECT_EQ(p.Field().Text(), "é😀Ωz");
}

// A one-line field has no length limit: a value of any length is set, read,
// typed onto, pasted, inserted, masked, copied and cut whole.
TEST(TextField, HoldsAValueOfAnyLengthWhole) {
  Probe& p = TheProbe();
  fw::TextField& f = p.Field();
  // 100 KiB of letters cycling a to z, so a cut or shifted copy of the text does not match.
  std::string big(100 * 1024, ' ');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  auto expect_holds = [&](const std::string& want, const char* what) {
    const std::string got = f.Text();
    EXPECT_EQ(got.size(), want.size()) << what;
    // The size check gives a readable failure; comparing with == keeps gtest from printing 100
    // KiB.
    EXPECT_TRUE(got == want) << what;
  };
  for (bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "masked" : "shown");
    // The same steps run with the text shown and then masked.
    f.SetPassword(masked);
    f.SetText(big);
    expect_holds(big, "set by the program");
    // Moves the caret to the end so the typed "z" is appended.
    f.SetSelStart(static_cast<int>(big.size()));
    fw::testing::TypeText(f, "z");
    expect_holds(big + "z", "typed onto");
    // The field is emptied so the pasted text must equal the clipboard text exactly.
    f.SetText("");
    fw::Clipboard().SetText(big);
    fw::testing::MoveFocusTo(f);
    // The paste goes through the window's shortcut, so the field needs focus first.
    fw::testing::PressShortcut(p, 'v');
    expect_holds(big, "pasted");
    f.SetSelStart(0);
    // At position 0 with no selection this inserts, so the field holds the text twice.
    f.SetSelText(big);
    expect_holds(big + big, "inserted by the program");
  }
  // Copy and cut are checked only on a shown field.
  f.SetPassword(false);
  f.SetText(big);
  fw::testing::MoveFocusTo(f);
  // Selects the whole text, then copies it.
  fw::testing::PressShortcut(p, 'a');
  fw::testing::PressShortcut(p, 'c');
  EXPECT_TRUE(fw::Clipboard().Text() == big) << "copied: " << fw::Clipboard().Text().size();
  // The clipboard is emptied first, so a whole text after the cut proves the cut wrote it.
  fw::Clipboard().SetText("");
  fw::testing::PressShortcut(p, 'x');
  EXPECT_TRUE(fw::Clipboard().Text() == big) << "cut: " << fw::Clipboard().Text().size();
  expect_holds("", "after the cut");
}

TEST(MsgBox, ScriptedResponderRecordsAndAnswers) {
  // Starts from an empty record, since other tests show boxes too.
  fw::testing::ClearShownBoxes();
  // Queued answers are used one per box, in order.
  fw::testing::QueueAnswers({6});
  EXPECT_EQ(fw::MsgBox("Delete it?", 36, ""), 6);
  EXPECT_EQ(fw::MsgBox("Again?", 36, ""), 7);  // nothing scripted: the safe answer
  fw::MsgBox("Done");
  const auto& boxes = fw::testing::ShownBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Delete it?");
  EXPECT_EQ(boxes[0].style, 36);
  EXPECT_EQ(boxes[1].answer, 7);
  // A box called with its text alone is recorded too, with the answer 1.
  EXPECT_EQ(boxes[2].text, "Done");
  EXPECT_EQ(boxes[2].answer, 1);
}

// The program's Yes/No question: the Yes/No box with the question icon and no
// title, true on Yes only; a box the user leaves without a button is a No.
TEST(MsgBox, AskYesNoIsTheQuestionBoxAndTrueOnlyOnYes) {
  fw::testing::ClearShownBoxes();
  // Two answers for three questions; the third box has none scripted.
  fw::testing::QueueAnswers({fw::MsgBoxAnswer::kYes, fw::MsgBoxAnswer::kNo});
  EXPECT_TRUE(fw::AskYesNo("Save?"));
  EXPECT_FALSE(fw::AskYesNo("Delete?"));
  EXPECT_FALSE(fw::AskYesNo("Unlock?"));  // nothing scripted: the box was left
  const auto& boxes = fw::testing::ShownBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const fw::testing::ShownBox& box : boxes) {
    // Every question uses style 36 (Yes/No plus the question icon, as the static assert in the
    // next test shows) with an empty title.
    EXPECT_EQ(box.style, 36) << box.text;
    EXPECT_EQ(box.title, "") << box.text;
  }
  EXPECT_EQ(boxes[1].text, "Delete?");
}

// Without a responder the user sees a real box: its buttons and icon follow
// the style, its title defaults to the program's name, and the button the
// user presses is the answer.
TEST(MsgBox, WithoutAResponderARealBoxShowsTheStyleAndAnswersThePressedButton) {
  namespace S = fw::MsgBoxStyle;
  namespace A = fw::MsgBoxAnswer;
  static_assert(S::kYesNo + S::kQuestion == 36 && A::kYes == 6 && A::kNo == 7);
  // Registers an application object, whose name the box must show as its title when none is given.
  fw::RegisterAppObject(std::make_unique<fw::Application>("Lark"));
  // Turns the scripted responder off, so MsgBox shows a real modal box.
  fw::testing::UseScriptedMessageBoxes(false);
  struct Case {
    int style;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::Icon icon;
    // With no button given, Esc is pressed; for OK/Cancel the answer is then Cancel.
    std::optional<QMessageBox::StandardButton> press;  // none: the user presses Esc
    int answer;
  };
  using B = QMessageBox;
  const Case cases[] = {
      {S::kOK, {B::Ok}, B::NoIcon, B::Ok, A::kOK},
      {S::kYesNo + S::kQuestion, {B::Yes, B::No}, B::Question, B::Yes, A::kYes},
      {S::kYesNo + S::kQuestion, {B::Yes, B::No}, B::Question, B::No, A::kNo},
      {S::kYesNoCancel + S::kCaution, {B::Yes, B::No, B::Cancel}, B::Warning, B::Cancel, A::kCancel},
      {S::kOKCancel + S::kStop, {B::Ok, B::Cancel}, B::Critical, std::nullopt, A::kCancel},
      {S::kRetryCancel + S::kNote, {B::Retry, B::Cancel}, B::Information, B::Retry, A::kRetry},
      {S::kAbortRetryIgnore, {B::Abort, B::Retry, B::Ignore}, B::NoIcon, B::Ignore, A::kIgnore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    bool seen = false;
    // MsgBox blocks in its own loop, so this runs from a timer inside that loop and retries every
    // 5 ms until the modal box is up.
    std::function<void()> act = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(5, act);
        return;
      }
      seen = true;
      std::vector<QMessageBox::StandardButton> buttons;
      for (QAbstractButton* b : box->buttons()) buttons.push_back(box->standardButton(b));
      // Both lists are sorted, so the check ignores the order in which the box lays out its
      // buttons.
      std::sort(buttons.begin(), buttons.end());
      std::vector<QMessageBox::StandardButton> want = c.buttons;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(buttons, want);
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->windowTitle().toStdString(), "Lark");
      // The text is passed with a CR, and the box must show a newline in its place.
      EXPECT_EQ(box->text().toStdString(), "line one\nline two");
      if (c.press)
        box->button(*c.press)->click();
      else
        QTest::keyClick(box, Qt::Key_Escape);
    };
    // Queued before the blocking call, so it runs once the box's loop has started.
    QTimer::singleShot(0, act);
    EXPECT_EQ(fw::MsgBox("line one\rline two", c.style, ""), c.answer);
    // Proves the callback ran; otherwise its checks would have been skipped without failing.
    EXPECT_TRUE(seen);
  }
}

TEST(Clipboard, SetReadAndEmpty) {
  fw::Clipboard c;
  // A CR LF end and non-ASCII bytes must come back unchanged.
  c.SetText("pa$$ wörd\r\n");
  // A new Clipboard object reads what another one set, so the text is held by the system
  // clipboard, not by the object.
  EXPECT_TRUE(fw::Clipboard().TextAvailable());
  EXPECT_EQ(fw::Clipboard().Text(), "pa$$ wörd\r\n");
  c.SetText("");
  EXPECT_EQ(fw::Clipboard().Text(), "");
}

// A long text (an export of a whole book) comes back byte for byte, through
// the clipboard's own text and through its plain-text data, as another
// program reads it.
TEST(Clipboard, ALongTextComesBackWhole) {
  std::string text;
  while (text.size() < 3u * 1024 * 1024) text += "site \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\r\n";
  fw::Clipboard().SetText(text);
  EXPECT_TRUE(fw::Clipboard().TextAvailable());
  // Compared with == so a failure does not print megabytes.
  EXPECT_TRUE(fw::Clipboard().Text() == text);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasText());
  // The raw text/plain bytes, as another program reads them, must equal the set text byte for
  // byte.
  EXPECT_TRUE(data->data("text/plain") == QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

TEST(NotePlayer, EachNoteIsLoggedWithItsPlayersInstrument) {
  Probe& p = TheProbe();
  // Clears the log so only this test's notes are compared.
  fw::testing::ClearLog();
  auto& player = p.Find<fw::NotePlayer>("Player");
  player.SetInstrument(10);
  player.PlayNote(60, 30);
  // A note whose second value is 0 is logged too, not dropped.
  player.PlayNote(60, 0);
  player.SetInstrument(46);
  player.PlayNote(40, 40);
  // Each entry holds the instrument set when the note was played, then the two PlayNote arguments.
  const std::vector<fw::testing::NoteEvent> want = {{10, 60, 30}, {10, 60, 0}, {46, 40, 40}};
  EXPECT_EQ(fw::testing::Notes(), want);
}

TEST(Resources, MissingOrUnreadableFilesGiveNilAndNoMessage) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(std::getenv("HOME")) / "res";
  fs::create_directories(dir);
  // Files with the right extensions but content that is no picture and no sound.
  std::ofstream(dir / "garbage.png") << "not a picture";
  std::ofstream(dir / "garbage.mp3") << "not a sound";
  fw::testing::ClearShownBoxes();
  fw::FolderItem folder(dir.string());
  EXPECT_EQ(folder.Child("missing.png")->OpenAsPicture(), nullptr);
  EXPECT_EQ(folder.Child("garbage.png")->OpenAsPicture(), nullptr);
  EXPECT_EQ(folder.Child("missing.mp3")->OpenAsSound(), nullptr);
  EXPECT_EQ(folder.Child("garbage.mp3")->OpenAsSound(), nullptr);
  EXPECT_EQ(folder.OpenAsPicture(), nullptr);  // a folder is no picture
  // None of the failed opens showed a box to the user.
  EXPECT_TRUE(fw::testing::ShownBoxes().empty());
}

TEST(Folders, ApplicationDataAndPrivateNewFolders) {
  auto data = fw::SpecialFolder::ApplicationData();
  EXPECT_EQ(data->NativePath(), std::string(std::getenv("XDG_DATA_HOME")));
  auto mine = data->Child("Kestrion");
  // The child path is made but must not exist before CreateAsFolder.
  EXPECT_FALSE(mine->Exists());
  ASSERT_TRUE(mine->CreateAsFolder());  // parents are made as needed
  EXPECT_TRUE(mine->IsFolder());
  const auto perms = std::filesystem::status(mine->NativePath()).permissions();
  // Masked to the permission bits, the new folder is owner_all: read, write and search for the
  // owner, nothing for group or others.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  // A test may put the data folder elsewhere, and take it back.
  const std::string elsewhere = std::string(std::getenv("HOME")) + "/elsewhere";
  fw::testing::SetApplicationDataPath(elsewhere);
  EXPECT_EQ(fw::SpecialFolder::ApplicationData()->NativePath(), elsewhere);
  // An empty path turns the override off, and the folder is again the one from XDG_DATA_HOME.
  fw::testing::SetApplicationDataPath("");
  EXPECT_EQ(fw::SpecialFolder::ApplicationData()->NativePath(), std::string(std::getenv("XDG_DATA_HOME")));
}

TEST(Folders, BundleResourcesSitBesideTheExecutablesFolder) {
  auto res = fw::GetApplicationBundleResources();
  ASSERT_NE(res, nullptr);
  // Both paths are made canonical, so symbolic links and relative parts do not affect the match.
  EXPECT_EQ(std::filesystem::canonical(res->NativePath()), std::filesystem::canonical(KESTRION_TEST_RESOURCES_DIR));
  // The resources folder holds a picture that opens.
  EXPECT_NE(res->Child("Background2.png")->OpenAsPicture(), nullptr);
}

// The build keeps the resources in Resources/ beside bin/; an install puts
// them in share/<program>/. The build's folder wins when both are there.
TEST(Folders, BundleResourcesAreFoundInTheBuildAndInTheInstallLayout) {
  namespace fs = std::filesystem;
  const fs::path top = fs::path(std::getenv("HOME")) / "prefix";
  const std::string program = (top / "bin" / "kestrion").string();
  struct Case {
    const char* what;
    std::vector<const char*> folders;
    const char* expected;
  };
  // Each case is a set of folders to create under the prefix and the folder BundleResourcesOf must
  // pick for the program in bin.
  const Case cases[] = {
      {"build", {"bin", "Resources"}, "Resources"},
      {"install", {"bin", "share/kestrion"}, "share/kestrion"},
      {"both", {"bin", "Resources", "share/kestrion"}, "Resources"},
      {"neither", {"bin"}, "Resources"},
      {"another program's share", {"bin", "share/other"}, "Resources"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty prefix.
    fs::remove_all(top);
    for (const char* f : c.folders) fs::create_directories(top / f);
    auto res = fw::BundleResourcesOf(program);
    ASSERT_NE(res, nullptr) << c.what;
    EXPECT_EQ(res->NativePath(), (top / c.expected).string()) << c.what;
  }
}

}  // namespace

namespace {

// Controls made out of their tab order, some inside a panel.
class TabProbe : public fw::Window {
 public:
  void Layout() override {
    SetSize(300, 200);
    SetVisible(true);
  }
  void CreateControls() override {
    auto field = [this](const char* name, int tab, int top, fw::Control* panel) {
      auto& f = New<fw::TextField>(name);
      f.SetPosition(10, top, 100, 20);
      f.SetTabIndex(tab);
      if (panel) f.SetParent(panel);
    };
    // Controls are made out of order: A at top level with index 2, the panel with index 1 holding
    // D (1) and C (0), B at top level with 0, and Help with 3.
    field("A", 2, 10, nullptr);
    auto& panel = New<fw::RoundRectangle>("Panel");
    panel.SetPosition(0, 40, 300, 100);
    panel.SetTabIndex(1);
    field("D", 1, 90, &panel);
    field("C", 0, 60, &panel);
    field("B", 0, 150, nullptr);
    auto& help = New<fw::BevelButton>("Help");
    help.SetPosition(200, 10, 40, 20);
    help.SetTabIndex(3);
  }
};

// Expected order: B (0), then the panel's children C and D, then A (2); the expected string wraps
// from A back to B, so Help is passed over.
TEST(Window, TabOrderFollowsTabIndexWithinEachParent) {
  auto& w = fw::ImplicitInstance<TabProbe>("TabProbe.TabProbe");
  auto focused = [&] {
    for (const char* n : {"A", "B", "C", "D", "Help"})
      if (w.ControlByName(n)->HasFocus()) return std::string(n);
    return std::string("?");
  };
  w.Find<fw::TextField>("B").SetFocus();
  std::string order = focused();
  for (int i = 0; i < 4; ++i) {
    // Tab goes to whichever control holds the focus at that moment.
    fw::testing::PressKey(*w.ControlByName(focused()), Key::Tab);
    order += focused();
  }
  EXPECT_EQ(order, "BCDAB");
}

TEST(Listbox, SortsByTextIgnoringLetterCase) {
  Probe& p = TheProbe();
  auto& list = p.New<fw::Listbox>("List");
  list.SetHeading("Sites");
  for (const char* row : {"banana", "Apple", "cherry", "apple2", "Bank2"}) list.AddRow(row);
  list.Sort();
  std::vector<std::string> rows;
  for (int i = 0; i < list.ListCount(); ++i) rows.push_back(list.Cell(i, 0));
  // Letter case is ignored: Apple before apple2 because the shorter prefix comes first, and banana
  // before Bank2 because a comes before k.
  EXPECT_EQ(rows, (std::vector<std::string>{"Apple", "apple2", "banana", "Bank2", "cherry"}));
  EXPECT_EQ(list.Heading(), "Sites");
  // A row or column beyond the list gives an empty cell, not an error.
  EXPECT_EQ(list.Cell(9, 0), "");
  EXPECT_EQ(list.Cell(0, 3), "");
  list.DeleteAllRows();
  EXPECT_EQ(list.ListCount(), 0);
}

TEST(ContextMenu, ItemsBuiltFromCaptionsAreChosenByCaption) {
  Probe& p = TheProbe();
  std::string chosen;
  p.Field().ConstructContextualMenu = [](fw::TextField&, fw::MenuItem& base, int, int) {
    for (const char* caption : {"Cut", "Copy", "Paste"}) base.Append(std::make_unique<fw::MenuItem>(caption));
    return true;
  };
  p.Field().ContextualMenuAction = [&](fw::TextField&, fw::MenuItem& item) {
    chosen = item.Text();
    return true;
  };
  // Scripts the next context menu to pick the item captioned Copy.
  fw::testing::ChooseInNextContextMenu("Copy");
  EXPECT_TRUE(fw::testing::OpenContextMenu(p.Field()));
  // The captions are recorded in the order the handler appended them.
  EXPECT_EQ(fw::testing::LastContextMenuCaptions(), (std::vector<std::string>{"Cut", "Copy", "Paste"}));
  EXPECT_EQ(chosen, "Copy");
  chosen.clear();
  // An empty caption dismisses the menu, so the action handler is not called.
  fw::testing::ChooseInNextContextMenu("");  // dismissed
  fw::testing::OpenContextMenu(p.Field());
  EXPECT_EQ(chosen, "");
}

// Without a test's chooser the framework pops up a real menu of the items and
// hands the handler the one the user picks there.
TEST(ContextMenu, WithoutAChooserARealPopupTakesTheUsersPick) {
  Probe& p = TheProbe();
  std::string chosen = "none";
  p.Field().ConstructContextualMenu = [](fw::TextField&, fw::MenuItem& base, int, int) {
    // The "-" caption must show up as a separator in the real popup.
    for (const char* caption : {"Cut", "-", "Copy", "Paste"}) base.Append(std::make_unique<fw::MenuItem>(caption));
    return true;
  };
  p.Field().ContextualMenuAction = [&](fw::TextField&, fw::MenuItem& item) {
    chosen = item.Text();
    return true;
  };
  fw::testing::UseScriptedMessageBoxes(false);
  struct Case {
    const char* pick;  // nullptr: the user presses Esc
    const char* handled;
  };
  for (const Case& c : {Case{"Paste", "Paste"}, Case{nullptr, "none"}}) {
    chosen = "none";
    std::vector<std::string> shown;
    // The popup runs its own loop; the user acts once it is up.
    std::function<void()> act = [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) {
        QTimer::singleShot(5, act);
        return;
      }
      for (QAction* a : menu->actions()) {
        shown.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        // Highlights the item to pick, so Return chooses it; Esc closes the menu and the handler
        // is not called.
        if (c.pick && a->text() == c.pick) menu->setActiveAction(a);
      }
      QTest::keyClick(menu, c.pick ? Qt::Key_Return : Qt::Key_Escape);
    };
    QTimer::singleShot(0, act);
    fw::testing::OpenContextMenu(p.Field());
    EXPECT_EQ(shown, (std::vector<std::string>{"Cut", "-", "Copy", "Paste"}));
    // Esc leaves chosen at "none".
    EXPECT_EQ(chosen, c.handled) << (c.pick ? c.pick : "Esc");
  }
}

TEST(Yield, LetsPendingEventsRunDuringALongLoop) {
  bool ran = false;
  // A zero-time timer fires only when pending events are processed, so it runs only if Yield
  // processes them.
  QTimer::singleShot(0, [&] { ran = true; });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  while (!ran && std::chrono::steady_clock::now() < end) fw::Yield();
  EXPECT_TRUE(ran);
}

TEST(LaunchUrl, TheAddressIsTheLaunchersOneArgumentAndNoShellSeesIt) {
  namespace fs = std::filesystem;
  const fs::path home = std::getenv("HOME");
  // A launcher that writes down its arguments: named as the program that
  // opens addresses, or installed as xdg-open on PATH, which is the default.
  fs::create_directories(home / "bin");
  const fs::path script = home / "bin" / "xdg-open";
  const fs::path out = home / "args.txt";
  {
    std::ofstream s(script);
    // The script writes its argument count and then each argument, each followed by "|", to a
    // temporary file and moves it into place, so the poll below never reads a half-written file.
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string() << ".tmp' '"
      << out.string() << "'\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const std::string path = (home / "bin").string() + ":" + std::getenv("PATH");
  // Puts the script's folder first on PATH, so the default launcher finds this xdg-open.
  setenv("PATH", path.c_str(), 1);
  // The address holds &, ;, $( ), spaces and quotes; a shell parsing it would create the marker
  // file and split the arguments.
  const std::string address = "http://example.org/?a=1&b=2;touch " + (home / "pwned").string() + " $(id) 'q'";
  // First the script named as the launcher, then an empty name, which falls back to xdg-open on
  // PATH.
  for (const std::string& launcher : {script.string(), std::string()}) {
    fs::remove(out);
    fw::testing::SetUrlLauncher(launcher);
    EXPECT_TRUE(fw::LaunchUrl(address)) << launcher;
    // Waits up to 500 × 10 ms = 5 s for the launcher to write its file.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "1|" means exactly one argument, and it is the whole address unchanged.
    EXPECT_EQ(got, "1|" + address + "|") << launcher;
    EXPECT_FALSE(fs::exists(home / "pwned"));
    ASSERT_FALSE(fw::testing::LaunchedUrls().empty());
    // The framework also records each address it launched, in order.
    EXPECT_EQ(fw::testing::LaunchedUrls().back(), address);
  }
  // A launcher that cannot be started is reported.
  fw::testing::SetUrlLauncher((home / "no-such-launcher").string());
  // A launcher that does not exist makes LaunchUrl return false.
  EXPECT_FALSE(fw::LaunchUrl("http://example.org"));
}

}  // namespace
