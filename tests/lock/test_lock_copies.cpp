// Two copies of the program on one locked book: the copy that waits at the
// unlock prompt checks each password and answer against the lock as the book
// holds it when GO is pressed, not as it read it at start, and a right answer
// removes only the lock that was answered. The other copy is a real process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LockFixture.h"
#include "framework/testing/ChildProcess.h"
#include "tests/support/Child.h"

namespace kestrion {
namespace {

using namespace locktest;
namespace ft = fw::testing;

// Run only as a child of the tests below: the other copy, on the book of
// KESTRION_COPY_DATA_HOME. It opens the book with the password "pw", then
// does what KESTRION_COPY_DO says: "update" opens the lock's entry and gives
// it the password "new-pw" (UPDATE); "unlock" chooses "UnLock Program...";
// "relock" unlocks and locks again with "pw2", "Q2", "A2". It reports the
// messages it showed.
TEST(OtherCopy, DISABLED_ChangesTheLock) {
  const char* data = std::getenv("KESTRION_COPY_DATA_HOME");
  const char* what = std::getenv("KESTRION_COPY_DO");
  ASSERT_TRUE(data && what);
  setenv("XDG_DATA_HOME", data, 1);
  const std::string todo = what;
  Window1& w = Start();
  GivePassword("pw");
  ASSERT_TRUE(OnScreen(&w));
  if (todo == "update") {
    ft::TypeText(w.SearchText(), kLockKey);
    ft::PressKey(w.SearchText(), ft::Key::Return);
    ft::ProcessEvents();
    ft::MoveFocusTo(w.PassWord());
    ft::PressShortcut(w, 'a');
    ft::TypeText(w.PassWord(), "new-pw");
    ft::Click(w.SaveButton());
  } else {
    ft::QueueAnswers({kYes});
    ft::ChooseMenuItem(w, "FileUnLockProgram");
    if (todo == "relock") LockThroughTheMenu(w, "pw2", "pw2", "Q2", "A2");
  }
  ft::ProcessEvents();
  for (const std::string& box : BoxTexts()) std::printf("BOX %s\n", test::OneLine(box).c_str());
  std::fflush(stdout);
  Stop();
}

std::string RunOtherCopy(const std::string& what) {
  return fw::testing::ChildProcess([&] {
           setenv("KESTRION_COPY_DATA_HOME", std::getenv("XDG_DATA_HOME"), 1);
           setenv("KESTRION_COPY_DO", what.c_str(), 1);
           execl("/proc/self/exe", "test_lock", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=OtherCopy.DISABLED_ChangesTheLock", static_cast<char*>(nullptr));
           return 121;
         })
      .Report();
}

class LockedInTwoCopies : public ::testing::Test {
 protected:
  // This copy waits at the prompt; then the other one changes the lock.
  void SetUp() override {
    MakeBook({{"Bank", "me", "b4nk", "", ""}}, Lock{"Q", "pw", "A"});
    main_ = &Start();
    ASSERT_TRUE(OnScreen(Prompt()));
  }
  void OtherCopy(const std::string& what, const std::vector<std::string>& its_messages) {
    const std::string report = RunOtherCopy(what);
    ASSERT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
    std::vector<std::string> told;
    for (std::size_t at = report.find("BOX "); at != std::string::npos; at = report.find("\nBOX ", at + 1)) {
      const std::size_t from = report.find("BOX ", at) + 4;
      told.push_back(report.substr(from, report.find('\n', from) - from));
    }
    std::vector<std::string> want;
    for (const std::string& m : its_messages) want.push_back(test::OneLine(m));
    ASSERT_EQ(told, want) << report;
    ft::ClearShownBoxes();
  }
  void TearDown() override { Stop(); }
  Window1* main_ = nullptr;
};

TEST_F(LockedInTwoCopies, AnUpdatedLockPasswordIsTheOneThatOpens) {
  OtherCopy("update", {});
  ASSERT_EQ(StoredLock()->password, "new-pw");
  GivePassword("pw");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kInvalidPassword});
  EXPECT_FALSE(OnScreen(main_));
  GivePassword("New-PW");
  EXPECT_TRUE(OnScreen(main_));
  EXPECT_FALSE(OnScreen(Prompt()));
  EXPECT_EQ(Module1::counter, 0);
  EXPECT_TRUE(StoredLock());
}

TEST_F(LockedInTwoCopies, TheOldAnswerDoesNotRemoveANewLockAndTheNewOneRemovesIt) {
  OtherCopy("relock", {kUnlockQuestion, kUnlocked, kLocked});
  ForgotPassword(kYes);
  EXPECT_EQ(Prompt()->Label4().Text(), "Q2") << "the question of the lock the book holds";
  GiveAnswer("A");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kResetQuestion, kInvalidAnswer}));
  ASSERT_TRUE(StoredLock());
  EXPECT_EQ(StoredLock()->password, "pw2");
  EXPECT_FALSE(OnScreen(main_));
  GiveAnswer("a2");
  EXPECT_EQ(BoxTexts().back(), kAnswerAccepted);
  EXPECT_FALSE(StoredLock());
  EXPECT_TRUE(OnScreen(main_));
  EXPECT_TRUE(main_->FileLockProgram().AutoEnable());
  EXPECT_FALSE(main_->FileUnLockProgram().AutoEnable());
}

// The book holds no lock any more: it simply opens, for a password or an answer.
TEST_F(LockedInTwoCopies, ABookUnlockedElsewhereOpens) {
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "answer" : "password");
    if (answer) {
      Stop();
      MakeBook({{"Bank", "me", "b4nk", "", ""}}, Lock{"Q", "pw", "A"});
      main_ = &Start();
    }
    OtherCopy("unlock", {kUnlockQuestion, kUnlocked});
    if (answer) {
      ForgotPassword(kYes);
      ft::ClearShownBoxes();
      GiveAnswer("whatever");
    } else {
      GivePassword("whatever");
    }
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(OnScreen(main_));
    EXPECT_FALSE(OnScreen(Prompt()));
    EXPECT_FALSE(StoredLock());
    EXPECT_EQ(StoredRows().size(), 1u);
    EXPECT_TRUE(main_->FileLockProgram().AutoEnable());
    EXPECT_FALSE(main_->FileUnLockProgram().AutoEnable());
  }
}

}  // namespace
}  // namespace kestrion
