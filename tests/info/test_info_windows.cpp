// The "How To Use..." and "About..." windows, driven from the main window as
// a user does: the About menu, the Help button, their "Close" buttons and
// their close boxes; the music and the donation message that come with a new
// guide window; the one-instance rule; the texts they show.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "book/Window1.h"
#include "framework/Text.h"
#include "framework/Window.h"
#include "framework/testing/Drivers.h"
#include "framework/testing/EventLog.h"
#include "info/Window2.h"
#include "info/Window3.h"
#include "tests/support/Program.h"

namespace kestrion {
namespace {

using fw::testing::IsOnScreen;
using fw::testing::ShownBoxes;
using fw::testing::SoundEvents;

// The exact sound-log entries for the guide's music; every count and sequence check below compares
// log entries against these strings.
const std::string kLoad = "load Tamberly Rag.mp3";
const std::string kPlay = "play Tamberly Rag.mp3";
const std::string kStop = "stop Tamberly Rag.mp3";

// Counts log entries equal to event: a log of load, play, stop, play gives 2 for kPlay. begin and
// end come from two separate calls, so this relies on SoundEvents() handing back the same log both
// times.
int Count(const std::string& event) {
  return static_cast<int>(std::count(SoundEvents().begin(), SoundEvents().end(), event));
}

// The live windows, without making one.
Window2* Guide() { return static_cast<Window2*>(fw::GetImplicitWindow("Window2.Window2")); }
// Like Guide, this looks the window up without creating it, so null means none is alive and
// callers test it before dereferencing.
Window3* About() { return static_cast<Window3*>(fw::GetImplicitWindow("Window3.Window3")); }
// A reference, not a lookup that may be null, so the tests use it wherever the main window must
// exist.
Window1& Main() { return Window1::Instance(); }

// Counts live windows whose dynamic type is W or derives from it. The pointer dynamic_cast gives
// null, read as false, for the rest: a main window plus one guide gives Alive<Window2>() == 1.
template <class W>
int Alive() {
  const auto all = fw::AllWindows();
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](fw::Window* w) { return dynamic_cast<W*>(w); }));
}

// Splits s at every sep and keeps empty pieces: "a\r\rb" gives {"a","b"}, "a\r\r" gives {"a",""},
// and text without sep comes back as one part. sep must be non-empty, since an empty sep matches
// at from every time and from never advances.
std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  // The search resumes just past each match, so matches never overlap: "\r\r\r" split on "\r\r"
  // gives {"", "\r"}.
  for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(s.substr(from, at - from));
  // The tail after the last match is always added, so there is one more part than there are
  // separators.
  parts.push_back(s.substr(from));
  return parts;
}

enum class Opener { Menu, Help };
enum class Leaving { CloseButton, CloseBox };
// These overloads let gtest print a parameter as a readable word in failure messages instead of
// raw bytes.
void PrintTo(Opener o, std::ostream* os) { *os << (o == Opener::Menu ? "How To Use" : "Help"); }
void PrintTo(Leaving l, std::ostream* os) { *os << (l == Leaving::CloseButton ? "Close" : "close box"); }

// About > "How To Use..." or the main window's Help button.
void OpenGuide(Opener how) {
  // An ASSERT in a void helper returns only from the helper; the test goes on, and its later
  // checks on Guide() are what fail.
  if (how == Opener::Menu) {
    ASSERT_TRUE(fw::testing::ChooseMenuItem(Main(), "AboutHowToUse"));
  } else {
    fw::testing::Click(Main().BevelButton2());
  }
  // Pending events are drained so the window switch, any message box and the music have all
  // happened before the caller looks.
  fw::testing::ProcessEvents();
}

void OpenAbout() {
  ASSERT_TRUE(fw::testing::ChooseMenuItem(Main(), "AboutAboutKestrion"));
  fw::testing::ProcessEvents();
}

// Leaves an information window by its "Close" button or its close box.
void Leave(fw::Window& w, Leaving how) {
  // Both information windows name their Close button "BevelButton1", so one helper serves the
  // guide and the About window.
  if (how == Leaving::CloseButton) {
    fw::testing::Click(w.Find<fw::BevelButton>("BevelButton1"));
  } else {
    fw::testing::ClickCloseBox(w);
  }
  fw::testing::ProcessEvents();
}

// Each test starts a fresh program and clears the box record and the event log after startup, so
// every count in a test starts at zero.
class InfoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before the program starts, so a subclass can change what the program starts with, as
    // WithoutMusicFile does with the resources folder.
    BeforeStart();
    test::StartProgram();
    fw::testing::ClearShownBoxes();
    fw::testing::ClearLog();
  }
  void TearDown() override {
    // The box hook is cleared before stopping, so a lambda holding a test's locals is never called
    // after they are gone.
    fw::testing::OnBoxShown(nullptr);
    test::StopProgram();
  }
  virtual void BeforeStart() {}
};

// --- the guide: music and donation message ----------------------------------

TEST_F(InfoWindows, HowToUseShowsTheGuideThenPlaysTheMusicUnderTheDonationMessage) {
  // A snapshot taken at the moment the box appears; it is how the test tells that the guide and
  // the music came before the box.
  struct WhileBoxUp {
    bool guide_on_screen, main_on_screen;
    int plays;
  };
  std::vector<WhileBoxUp> seen;
  fw::testing::OnBoxShown([&](const fw::testing::ShownBox&) {
    // Guide() is tested first because it is null if the box comes before the window exists.
    seen.push_back({Guide() && IsOnScreen(*Guide()), IsOnScreen(Main()), Count(kPlay)});
  });
  OpenGuide(Opener::Menu);

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].guide_on_screen);  // the guide is up before the box
  EXPECT_FALSE(seen[0].main_on_screen);
  EXPECT_EQ(seen[0].plays, 1);  // and the music already plays under it

  ASSERT_EQ(ShownBoxes().size(), 1u);
  const fw::testing::ShownBox& box = ShownBoxes()[0];
  EXPECT_EQ(box.style, 0);  // a plain OK box
  EXPECT_EQ(box.title, "");
  // The message separates its lines with "\n\r", so a well-formed text splits into exactly three
  // lines.
  const std::vector<std::string> lines = Split(box.text, "\n\r");
  ASSERT_EQ(lines.size(), 3u) << box.text;
  EXPECT_EQ(lines[0], "If you like Kestrion, please consider donating $5 for future development.");
  const std::string thanks = ".  Thanks for your support!";
  // The start of this line may vary, so only its ending is compared; the size check keeps substr
  // in range and requires more than 20 characters before the ending.
  ASSERT_GT(lines[1].size(), thanks.size() + 20);
  EXPECT_EQ(lines[1].substr(lines[1].size() - thanks.size()), thanks);
  EXPECT_EQ(lines[2],
            "P.S.  If you like this music you can download it from iTunes -> SEARCH Tarrowby - Tamberly Rag.  "
            "I also have another song on iTunes ->SEARCH Tarrowby - Wyncote Rag.");
  // No stray line-end characters remain, so each break was exactly one "\n\r" pair.
  for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;

  // The music goes on after the box; the guide stays in the main window's place.
  EXPECT_EQ(SoundEvents(), (std::vector<std::string>{kLoad, kPlay}));
  ASSERT_NE(Guide(), nullptr);
  EXPECT_TRUE(IsOnScreen(*Guide()));
  EXPECT_FALSE(IsOnScreen(Main()));
  EXPECT_FALSE(Module1::NoPlay);
}

// Runs each test below once opened from the menu and once from the Help button.
class GuideOpenedBy : public InfoWindows, public ::testing::WithParamInterface<Opener> {};

TEST_P(GuideOpenedBy, CloseHidesItStopsTheMusicAndTheSameWindowComesBackInSilence) {
  OpenGuide(GetParam());
  // Kept to compare identity later: Close only hides the guide, so reopening must return this same
  // object.
  Window2* first = Guide();
  ASSERT_NE(first, nullptr);

  Leave(*first, Leaving::CloseButton);
  EXPECT_TRUE(IsOnScreen(Main()));
  EXPECT_FALSE(IsOnScreen(*first));
  EXPECT_EQ(Guide(), first);  // only hidden
  // The Close button stops the music, and nothing new is loaded or played.
  EXPECT_EQ(SoundEvents(), (std::vector<std::string>{kLoad, kPlay, kStop}));

  OpenGuide(GetParam());
  EXPECT_EQ(Guide(), first);
  EXPECT_TRUE(IsOnScreen(*first));
  EXPECT_FALSE(IsOnScreen(Main()));
  // No new window, so no new music and no second message.
  EXPECT_EQ(Count(kPlay), 1);
  EXPECT_EQ(ShownBoxes().size(), 1u);
}

TEST_P(GuideOpenedBy, TheCloseBoxEndsTheWindowAndTheNextOneBringsMusicAndMessageAgain) {
  OpenGuide(GetParam());
  ASSERT_NE(Guide(), nullptr);

  // The close box destroys the guide, so the next opening builds a new one, with music and message
  // again.
  Leave(*Guide(), Leaving::CloseBox);
  EXPECT_TRUE(IsOnScreen(Main()));
  EXPECT_EQ(Guide(), nullptr);
  EXPECT_EQ(Alive<Window2>(), 0);
  EXPECT_EQ(Count(kStop), 1);

  OpenGuide(GetParam());
  ASSERT_NE(Guide(), nullptr);
  EXPECT_TRUE(IsOnScreen(*Guide()));
  EXPECT_FALSE(IsOnScreen(Main()));
  EXPECT_EQ(Count(kPlay), 2);
  // Two plays but one load: the music stays loaded after the first window is destroyed.
  EXPECT_EQ(Count(kLoad), 1);  // the music is loaded once a run
  ASSERT_EQ(ShownBoxes().size(), 2u);
  EXPECT_EQ(ShownBoxes()[1].text, ShownBoxes()[0].text);
}

// The name generator gives the instances the suffixes "Menu" and "Help".
INSTANTIATE_TEST_SUITE_P(, GuideOpenedBy, ::testing::Values(Opener::Menu, Opener::Help),
                         [](const auto& info) { return info.param == Opener::Menu ? "Menu" : "Help"; });

// How To Use clears NoPlay before it asks for the window; Help leaves it.
struct NoPlayCase {
  const char* name;
  bool no_play;
  Opener how;
  bool music;  // and the donation message
  bool no_play_after;
};

void PrintTo(const NoPlayCase& c, std::ostream* os) { *os << c.name; }

class NewGuideWithNoPlay : public InfoWindows, public ::testing::WithParamInterface<NoPlayCase> {};

TEST_P(NewGuideWithNoPlay, PlaysAndAsksOnlyWhenNoPlayIsClearAtCreation) {
  const NoPlayCase& c = GetParam();
  // Set before opening because a new guide decides on music and message while it is created.
  Module1::NoPlay = c.no_play;
  OpenGuide(c.how);

  ASSERT_NE(Guide(), nullptr);
  EXPECT_TRUE(IsOnScreen(*Guide()));  // shown either way
  EXPECT_FALSE(IsOnScreen(Main()));
  EXPECT_EQ(Count(kPlay), c.music ? 1 : 0);
  EXPECT_EQ(ShownBoxes().size(), c.music ? 1u : 0u);
  EXPECT_EQ(Module1::NoPlay, c.no_play_after);
}

// Only Help with NoPlay set gives silence: the menu clears NoPlay before the window is asked for,
// so MenuNoPlaySet plays and leaves it false, while HelpNoPlaySet stays silent and leaves it true.
INSTANTIATE_TEST_SUITE_P(, NewGuideWithNoPlay,
                         ::testing::Values(NoPlayCase{"MenuNoPlayClear", false, Opener::Menu, true, false},
                                           NoPlayCase{"MenuNoPlaySet", true, Opener::Menu, true, false},
                                           NoPlayCase{"HelpNoPlayClear", false, Opener::Help, true, false},
                                           NoPlayCase{"HelpNoPlaySet", true, Opener::Help, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InfoWindows, AGuideMadeWhileNoPlayIsSetIsHiddenAndSilentAndStaysSo) {
  // As "Lock Program..." asks for it: NoPlay set, the window requested directly.
  Module1::NoPlay = true;
  // Instance() creates the guide directly, bypassing both openers, so NoPlay stays set through
  // creation.
  Window2& w = Window2::Instance();
  fw::testing::ProcessEvents();
  EXPECT_FALSE(IsOnScreen(w));
  EXPECT_TRUE(IsOnScreen(Main()));
  EXPECT_TRUE(SoundEvents().empty());
  EXPECT_TRUE(ShownBoxes().empty());

  // How To Use clears NoPlay, but the window exists already: shown in silence.
  OpenGuide(Opener::Menu);
  // The menu reuses the hidden window, so clearing NoPlay comes too late to start music.
  EXPECT_EQ(Guide(), &w);
  EXPECT_TRUE(IsOnScreen(w));
  EXPECT_FALSE(Module1::NoPlay);
  EXPECT_EQ(Count(kPlay), 0);
  EXPECT_TRUE(ShownBoxes().empty());
}

class GuideLeftBy : public InfoWindows, public ::testing::WithParamInterface<Leaving> {};

TEST_P(GuideLeftBy, LeavingASilentGuideStillShowsTheMainWindowAndStopsTheMusic) {
  Module1::NoPlay = true;
  OpenGuide(Opener::Help);
  ASSERT_NE(Guide(), nullptr);
  Window2* w = Guide();
  Leave(*w, GetParam());
  EXPECT_TRUE(IsOnScreen(Main()));
  EXPECT_EQ(Count(kPlay), 0);
  // Both ways of leaving stop the music once, even though it never played.
  EXPECT_EQ(Count(kStop), 1);  // stopping music that never started is harmless
  if (GetParam() == Leaving::CloseButton) {
    EXPECT_EQ(Guide(), w);
    EXPECT_FALSE(IsOnScreen(*w));
  } else {
    EXPECT_EQ(Guide(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(, GuideLeftBy, ::testing::Values(Leaving::CloseButton, Leaving::CloseBox),
                         [](const auto& info) { return info.param == Leaving::CloseButton ? "Close" : "CloseBox"; });

// --- the guide without its music file ------------------------------------------

class WithoutMusicFile : public InfoWindows {
 protected:
  void BeforeStart() override {
    // mkdtemp creates the directory and rewrites the XXXXXX in place, returning null on failure;
    // an ASSERT here returns only from BeforeStart.
    char tmpl[] = "/tmp/kestrion-no-resources-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    // The program then looks for its music in an empty folder.
    fw::testing::SetBundleResourcesPath(folder_);
  }
  // The program is stopped first, then the path is reset and the folder removed; rmdir works only
  // on an empty folder.
  void TearDown() override {
    InfoWindows::TearDown();
    fw::testing::SetBundleResourcesPath("");
    rmdir(folder_.c_str());
  }
  std::string folder_;
};

TEST_F(WithoutMusicFile, TheGuideOpensHidesAndClosesAsUsualInSilence) {
  OpenGuide(Opener::Menu);
  ASSERT_NE(Guide(), nullptr);
  Window2* first = Guide();
  EXPECT_TRUE(IsOnScreen(*first));
  EXPECT_FALSE(IsOnScreen(Main()));
  // Two boxes by the end, one for each newly created guide, with no sound at all.
  EXPECT_EQ(ShownBoxes().size(), 1u);  // the message does not depend on the music

  Leave(*first, Leaving::CloseButton);
  EXPECT_TRUE(IsOnScreen(Main()));
  EXPECT_FALSE(IsOnScreen(*first));

  OpenGuide(Opener::Help);
  EXPECT_EQ(Guide(), first);
  EXPECT_TRUE(IsOnScreen(*first));
  Leave(*first, Leaving::CloseBox);
  EXPECT_TRUE(IsOnScreen(Main()));
  EXPECT_EQ(Guide(), nullptr);

  OpenGuide(Opener::Menu);
  ASSERT_NE(Guide(), nullptr);
  EXPECT_TRUE(IsOnScreen(*Guide()));
  EXPECT_EQ(ShownBoxes().size(), 2u);
  EXPECT_TRUE(SoundEvents().empty());  // nothing loaded, played or stopped
}

// --- the About window -----------------------------------------------------------

class AboutLeftBy : public InfoWindows, public ::testing::WithParamInterface<Leaving> {};

TEST_P(AboutLeftBy, StandsInForTheMainWindowUntilLeft) {
  OpenAbout();
  Window3* first = About();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(IsOnScreen(*first));
  EXPECT_FALSE(IsOnScreen(Main()));
  EXPECT_EQ(Guide(), nullptr);
  EXPECT_TRUE(ShownBoxes().empty());
  EXPECT_TRUE(SoundEvents().empty());

  Leave(*first, GetParam());
  EXPECT_TRUE(IsOnScreen(Main()));
  // The Close button hides the About window and the close box destroys it, as with the guide.
  const bool kept = GetParam() == Leaving::CloseButton;
  if (kept) {
    EXPECT_EQ(About(), first);
    EXPECT_FALSE(IsOnScreen(*first));
  } else {
    EXPECT_EQ(About(), nullptr);
    EXPECT_EQ(Alive<Window3>(), 0);
  }

  OpenAbout();
  ASSERT_NE(About(), nullptr);
  if (kept) { EXPECT_EQ(About(), first); }
  EXPECT_TRUE(IsOnScreen(*About()));
  EXPECT_FALSE(IsOnScreen(Main()));
  // Whichever way it was left, reopening leaves exactly one About window.
  EXPECT_EQ(Alive<Window3>(), 1);
}

INSTANTIATE_TEST_SUITE_P(, AboutLeftBy, ::testing::Values(Leaving::CloseButton, Leaving::CloseBox),
                         [](const auto& info) { return info.param == Leaving::CloseButton ? "Close" : "CloseBox"; });

// --- one window of each class, one of them in front -------------------------------

TEST_F(InfoWindows, EachWindowClassHasAtMostOneInstanceAndOneWindowIsUpAtATime) {
  // Names the one window expected on screen after each step; the captureless lambdas convert to
  // the plain function pointers in Step.
  enum class Up { Main, Guide, About };
  struct Step {
    const char* what;
    void (*act)();
    Up up;
  };
  const Step steps[] = {
      {"How To Use", [] { OpenGuide(Opener::Menu); }, Up::Guide},
      {"guide Close", [] { Leave(*Guide(), Leaving::CloseButton); }, Up::Main},
      {"Help", [] { OpenGuide(Opener::Help); }, Up::Guide},
      {"guide close box", [] { Leave(*Guide(), Leaving::CloseBox); }, Up::Main},
      {"Help", [] { OpenGuide(Opener::Help); }, Up::Guide},
      {"guide Close", [] { Leave(*Guide(), Leaving::CloseButton); }, Up::Main},
      {"About", [] { OpenAbout(); }, Up::About},
      {"about Close", [] { Leave(*About(), Leaving::CloseButton); }, Up::Main},
      {"How To Use", [] { OpenGuide(Opener::Menu); }, Up::Guide},
      {"guide Close", [] { Leave(*Guide(), Leaving::CloseButton); }, Up::Main},
      {"About", [] { OpenAbout(); }, Up::About},
      {"about close box", [] { Leave(*About(), Leaving::CloseBox); }, Up::Main},
      {"About", [] { OpenAbout(); }, Up::About},
      {"about Close", [] { Leave(*About(), Leaving::CloseButton); }, Up::Main},
      {"How To Use", [] { OpenGuide(Opener::Menu); }, Up::Guide},
      {"guide close box", [] { Leave(*Guide(), Leaving::CloseBox); }, Up::Main},
  };
  // After every step there is one main window, at most one of each information window, and exactly
  // the expected one on screen.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(Alive<Window1>(), 1);
    EXPECT_LE(Alive<Window2>(), 1);
    EXPECT_LE(Alive<Window3>(), 1);
    EXPECT_EQ(IsOnScreen(Main()), s.up == Up::Main);
    EXPECT_EQ(Guide() && IsOnScreen(*Guide()), s.up == Up::Guide);
    EXPECT_EQ(About() && IsOnScreen(*About()), s.up == Up::About);
  }
  // Two new guides, the first and the one after the first close box: music
  // and message twice.
  EXPECT_EQ(Count(kPlay), 2);
  EXPECT_EQ(ShownBoxes().size(), 2u);
}

// --- the texts --------------------------------------------------------------------

TEST_F(InfoWindows, TheGuideShowsItsTenParagraphs) {
  // NoPlay set so Instance() builds the guide without music or box; only its texts are read.
  Module1::NoPlay = true;
  Window2& w = Window2::Instance();
  EXPECT_EQ(w.Title(), "How To Use...");
  EXPECT_EQ(w.Label1().Text(), "How To Use Kestrion");
  EXPECT_EQ(w.BevelButton1().Caption(), "Close");

  const std::string text = w.Label2().Text();
  EXPECT_EQ(fw::Len(text), 1185);
  // Paragraphs are separated by "\r\r", with no "\n" anywhere and no line end after the last one.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.back(), '\r');
  const std::vector<std::string> want = {
      "Kestrion was designed to be simple and intuitive.",
      "To add a new password, just press ADD NEW.",
      "To find a password you have added, enter part of a keyword of the SITE/SYSTEM or NOTE field and press "
      "ENTER or FIND.  To select from an alphabetical list of all passwords choose SELECT ALL from the FILE menu.",
      "The password will be displayed in a hidden format.  When the password is displayed, it is automatically "
      "copied to the computer's clipboard so you can paste it where you desire.  At this point you can press "
      "SHOW if you want to see the password. ",
      "If you want to edit the password, just change the text and press UPDATE.",
      "If you want to delete the password, press DELETE.",
      "If you press the LAUNCH button next the WEB ADDRESS field your web browser will start and display the web "
      "page where you will be able to paste your password to enter the web site.",
      "To start over and search for a different password, press HOME, hit the ESC key or mouse click the SEARCH "
      "field.",
      "You can export all passwords to the clipboard by selecting EXPORT ALL from the FILE menu. (You might want "
      "to export them to an iphone/itouch/ipad note so you will have them on the go)",
      "That's it!  Simple but useful!",
  };
  // Ten parts expected; the fourth keeps its trailing space.
  EXPECT_EQ(Split(text, "\r\r"), want);
}

TEST_F(InfoWindows, TheAboutTextHasFiveParagraphsAndEndsWithOneLineEnd) {
  Window3& w = Window3::Instance();
  EXPECT_EQ(w.Title(), "About...");
  EXPECT_EQ(w.Label1().Text(), "About Kestrion");
  EXPECT_EQ(w.BevelButton1().Caption(), "Close");

  std::string text = w.Label2().Text();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  ASSERT_GE(text.size(), 2u);
  // The About text ends with exactly one "\r", dropped before splitting so the last paragraph
  // compares without it.
  ASSERT_EQ(text.back(), '\r');
  EXPECT_NE(text[text.size() - 2], '\r');  // one line end, not a paragraph break
  text.pop_back();

  const std::vector<std::string> p = Split(text, "\r\r");
  ASSERT_EQ(p.size(), 5u) << text;
  for (const std::string& paragraph : p) EXPECT_EQ(paragraph.find('\r'), std::string::npos) << paragraph;
  // rfind with position 0 tests only for a match at the start, a starts-with check.
  EXPECT_EQ(p[0].rfind("Kestrion V1.2", 0), 0u);
  EXPECT_GT(p[0].size(), std::string("Kestrion V1.2").size());  // with its notice
  EXPECT_EQ(p[1],
            "Kestrion was programmed by Tarrowby.  Special thanks to Corlaine for reviewing the program and making "
            "suggestions.");
  EXPECT_EQ(p[2], "You can contact the author with suggestions for improvements at:");
  // An address: one word with an @ and a dot after it.
  EXPECT_EQ(p[3].find(' '), std::string::npos);
  const size_t at = p[3].find('@');
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(at, 0u);
  EXPECT_NE(p[3].find('.', at), std::string::npos);
  EXPECT_EQ(p[4], "Thanks, all feedback is appreciated.");
}

}  // namespace
}  // namespace kestrion
