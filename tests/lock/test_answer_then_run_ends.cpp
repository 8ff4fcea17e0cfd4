// A right security answer removes the lock before its message says so: when
// the run then ends abruptly, while that message is up (the terminal that
// started the program closes, or the X session ends and takes the program's
// display away), the book no longer asks at the next start. Each ending runs
// in a real process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "LockFixture.h"
#include "framework/testing/ChildProcess.h"
#include "tests/support/Child.h"

namespace kestrion {
namespace {

using namespace locktest;

// The pid of the X server of $DISPLAY, from the lock file every X server writes.
pid_t XServerPid() {
  const char* display = std::getenv("DISPLAY");
  if (!display || display[0] != ':') return 0;
  const std::string number = std::string(display + 1).substr(0, std::string(display + 1).find('.'));
  std::ifstream lock("/tmp/.X" + number + "-lock");
  long pid = 0;
  lock >> pid;
  return static_cast<pid_t>(pid);
}

// Run only as a child of the tests below. It opens the locked book of
// KESTRION_ENDING_DATA_HOME, answers the security question, and while the
// message of the unlocked book is up ends as KESTRION_ENDING says: "hangup"
// (SIGHUP, as when its terminal closes) or "x" (its X server ends).
TEST(RunEndsAfterTheAnswer, DISABLED_Child) {
  const char* data = std::getenv("KESTRION_ENDING_DATA_HOME");
  const char* ending = std::getenv("KESTRION_ENDING");
  ASSERT_TRUE(data && ending);
  setenv("XDG_DATA_HOME", data, 1);
  Start();
  fw::testing::OnBoxShown([&](const fw::testing::ShownBox& b) {
    if (b.text != kAnswerAccepted) return;
    std::printf("TOLD\n");
    std::fflush(stdout);
    if (std::string(ending) == "hangup") {
      std::raise(SIGHUP);
    } else {
      const pid_t server = XServerPid();
      ASSERT_GT(server, 0) << "no X server";
      kill(server, SIGTERM);
      // The program ends once it finds its display gone.
      QTest::qWait(20000);
    }
    std::printf("STILL RUNNING\n");
    std::fflush(stdout);
  });
  ForgotPassword(kYes);
  GiveAnswer("A");
}

struct EndingCase {
  const char* name;
  const char* ending;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class RunEndsAfterTheAnswer : public ::testing::TestWithParam<EndingCase> {};

TEST_P(RunEndsAfterTheAnswer, TheLockIsGoneOnceTheMessageSaysSo) {
  const EndingCase& c = GetParam();
  const bool x = std::string(c.ending) == "x";
  if (x && system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  MakeBook({{"Bank", "me", "b4nk", "", ""}}, Lock{"Q", "pw", "A"});
  const std::string report = fw::testing::ChildProcess([&] {
                               setenv("KESTRION_ENDING_DATA_HOME", std::getenv("XDG_DATA_HOME"), 1);
                               setenv("KESTRION_ENDING", c.ending, 1);
                               const char* filter = "--gtest_filter=RunEndsAfterTheAnswer.DISABLED_Child";
                               char self[4096];
                               const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
                               if (n <= 0) return 121;
                               self[n] = '\0';
                               if (x) {
                                 setenv("QT_QPA_PLATFORM", "xcb", 1);
                                 execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self,
                                        "--gtest_also_run_disabled_tests", filter, static_cast<char*>(nullptr));
                               } else {
                                 execl(self, "test_lock", "--gtest_also_run_disabled_tests", filter,
                                       static_cast<char*>(nullptr));
                               }
                               return 121;
                             })
                                 .Report();
  ASSERT_NE(report.find("TOLD"), std::string::npos) << report;
  EXPECT_EQ(report.find("STILL RUNNING"), std::string::npos) << report;
  EXPECT_NE(report.find("the child ended with status"), std::string::npos) << "the run did not end abruptly: "
                                                                          << report;
  ExpectTheLockGoneForGood(1);
}

INSTANTIATE_TEST_SUITE_P(Endings, RunEndsAfterTheAnswer,
                         ::testing::Values(EndingCase{"TerminalCloses", "hangup"},
                                           EndingCase{"XServerGoesAway", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrion
