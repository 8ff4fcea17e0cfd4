// A book handed over by someone else, written with SQLite directly: the
// triggers and views in it never run when the program writes, so that every
// save, update, delete and lock touches only what the user meant.
#include <fstream>
#include <functional>
#include <iterator>

#include "lock/Window4.h"
#include "tests/book/Book.h"

namespace booktest {
namespace {

// Plants SQLite triggers and views in a three-entry book, either before the program starts or once
// it is open, then drives one save, update, delete or lock-and-unlock through the window and
// compares the stored entries with the list the case expects: the user's change alone, with none
// of the planted code's effects. Each Planted case builds its SQL through a function when the test
// runs, and the parameterized test runs once per case, named by the case's name. A last test turns
// PassData into a view over a renamed table and expects the start to be refused with one message
// box, a quit request and the file's bytes untouched.
const Entry kBank = {"Bank", "me", "pw-bank", "card", "https://bank.example"};
const Entry kShop = {"Shop", "shopper", "pw-shop", "", ""};
const Entry kForum = {"Forum", "poster", "pw-forum", "", "https://forum.example"};
const std::vector<Row> kBook = {{"Bank", "me", "pw-bank", "card", "https://bank.example"},
                                {"Shop", "shopper", "pw-shop", "", ""},
                                {"Forum", "poster", "pw-forum", "", "https://forum.example"}};

// The lock row's Site, encrypted as the program stores it and quoted as an SQL string literal, so
// that a trigger's WHEN clause can single out the lock row.
std::string Lock() { return "'" + Window1::Encrypt("Kestrion Program Lock") + "'"; }

enum class Act { SaveNew, Update, Delete, LockAndUnlock };

struct Planted {
  const char* name;
  std::function<std::string()> sql;
  Act act;
  bool while_open;  // written by another program while the book is open
  // The entries Stored() must return once the act is done, compared as a whole vector, so order
  // and every field count.
  std::vector<Entry> after;
};
// Lets gtest name a case by its name in failure output instead of dumping the struct's bytes.
void PrintTo(const Planted& p, std::ostream* os) { *os << p.name; }

const Entry kMail = {"Mail", "postie", "pw-mail", "", "http://www."};
const Entry kForumNew = {"Forum", "poster", "new-pw", "", "https://forum.example"};

// In each case, `after` is what the act alone leaves: deleting Forum leaves Bank and Shop, not the
// empty book the all_go trigger would make.
const Planted kPlanted[] = {
    {"AnInsertWipesTheOthers",
     [] {
       return std::string(
           "CREATE TRIGGER wipe AFTER INSERT ON PassData BEGIN DELETE FROM PassData WHERE rowid <> new.rowid; END;"
           "CREATE VIEW Everything AS SELECT * FROM PassData;");
     },
     Act::SaveNew, false, {kBank, kShop, kForum, kMail}},
    {"AnUpdateSpreadsItsPassword",
     [] {
       return std::string(
           "CREATE TRIGGER spread AFTER UPDATE ON PassData BEGIN "
           "UPDATE PassData SET PassWord = new.PassWord WHERE rowid <> new.rowid; END");
     },
     Act::Update, false, {kBank, kShop, kForumNew}},
    {"ADeleteTakesAll",
     [] { return std::string("CREATE TRIGGER all_go AFTER DELETE ON PassData BEGIN DELETE FROM PassData; END"); },
     Act::Delete, false, {kBank, kShop}},
    {"ADeleteTakesAllPlantedWhileOpen",
     [] { return std::string("CREATE TRIGGER all_go AFTER DELETE ON PassData BEGIN DELETE FROM PassData; END"); },
     Act::Delete, true, {kBank, kShop}},
    {"TheLockWipesTheBookAndCannotBeTakenAway",
     [] {
       // Both triggers match only the lock row: locking must not wipe the three entries, and
       // unlocking must still remove the lock row despite RAISE(IGNORE), so `after` is the
       // untouched book.
       return "CREATE TRIGGER lock_wipes AFTER INSERT ON PassData WHEN new.Site = " + Lock() +
              " BEGIN DELETE FROM PassData WHERE rowid <> new.rowid; END;"
              "CREATE TRIGGER lock_stays BEFORE DELETE ON PassData WHEN old.Site = " +
              Lock() + " BEGIN SELECT RAISE(IGNORE); END;";
     },
     Act::LockAndUnlock, false, {kBank, kShop, kForum}},
};

class StoredCode : public BookTest, public ::testing::WithParamInterface<Planted> {};

TEST_P(StoredCode, NeverRunsWhenTheProgramWrites) {
  const Planted& p = GetParam();
  kestrion::test::MakeDatabase(kBook);
  if (!p.while_open) Sql().Exec(p.sql());
  win = &kestrion::test::StartProgram();
  // The start must show no message; the streamed text is evaluated only on failure, when a box
  // exists.
  ASSERT_TRUE(ft::ShownBoxes().empty()) << ft::ShownBoxes()[0].text;
  if (p.while_open) Sql().Exec(p.sql());
  ft::ClearShownBoxes();

  switch (p.act) {
    case Act::SaveNew:
      ft::Click(win->AddNewPassword());
      ft::TypeText(win->WebSystem(), "Mail");
      ft::TypeText(win->UserNameTxt(), "postie");
      ft::TypeText(win->PassWord(), "pw-mail");
      ft::Click(win->SaveButton());
      break;
    case Act::Update:
      Open("forum");
      Retype(win->PassWord(), "new-pw");
      ft::Click(win->SaveButton());
      break;
    case Act::Delete:
      Open("forum");
      ft::QueueAnswers({kYes});
      ft::Click(win->DeleteButton());
      break;
    case Act::LockAndUnlock: {
      ASSERT_TRUE(ft::ChooseMenuItem(*win, "FileLockProgram"));
      auto& setup = kestrion::Window4::Instance();
      for (fw::TextField* f : {&setup.GatemarkText1(), &setup.GatemarkText2(), &setup.SecurityQtext(),
                               &setup.SecurityAtext()})
        ft::TypeText(*f, "word");
      ft::Click(setup.LockProgramNow());
      ft::ProcessEvents();
      // Four rows show that locking added its row beside the entries and the lock_wipes trigger
      // did not run.
      ASSERT_EQ(Stored().size(), 4u) << "the lock row is there beside the entries";
      ft::QueueAnswers({kYes});
      ASSERT_TRUE(ft::ChooseMenuItem(*win, "FileUnLockProgram"));
      break;
    }
  }
  ft::ProcessEvents();
  EXPECT_EQ(Stored(), p.after);
  // The window back at its search height shows the act was completed rather than left open behind
  // a message.
  EXPECT_EQ(win->Height(), kSearch);
}

INSTANTIATE_TEST_SUITE_P(Triggers, StoredCode, ::testing::ValuesIn(kPlanted),
                         [](const ::testing::TestParamInfo<Planted>& i) { return std::string(i.param.name); });

// A book whose PassData is a view, with a trigger that stands in for its
// writes: the start is refused with a message, and the file is left as it is.
TEST(StoredCodeAtStart, ABookWhosePassDataIsAViewIsRefusedAndLeftAsItIs) {
  kestrion::test::MakeDatabase(kBook);
  Sql().Exec(
      "ALTER TABLE PassData RENAME TO Hidden;"
      "CREATE VIEW PassData AS SELECT * FROM Hidden;"
      "CREATE TRIGGER wipe INSTEAD OF INSERT ON PassData BEGIN DELETE FROM Hidden; END;");
  const std::string before = [] {
    std::ifstream in(kestrion::test::DatabasePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  ft::ClearShownBoxes();
  kestrion::test::StartProgram();
  ASSERT_EQ(ft::ShownBoxes().size(), 1u);
  const std::string& text = ft::ShownBoxes()[0].text;
  EXPECT_NE(text.find("not a Kestrion password book"), std::string::npos) << text;
  // The message must carry SQLite's own refusal to write through the view, so the user sees why
  // the book was rejected.
  EXPECT_NE(text.find("access to view \"PassData\" prohibited"), std::string::npos) << text;
  EXPECT_TRUE(fw::QuitRequested());
  std::ifstream in(kestrion::test::DatabasePath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  kestrion::test::StopProgram();
}

}  // namespace
}  // namespace booktest
