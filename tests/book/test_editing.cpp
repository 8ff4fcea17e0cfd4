// Adding, saving, updating and deleting entries; leaving an entry by HOME, Esc,
// a click in the search box or the close box, with the save prompt; what the
// file holds afterwards, read with SQLite.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QTimer>
#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>

#include "app/Module1.h"
#include "framework/database/DatabaseSeams.h"
#include "tests/book/Book.h"

namespace booktest {
namespace {

// Bank's notes mix a CRLF and a lone CR, and its address is filled in. The update tests use it to
// check that untouched notes keep their line ends byte for byte, and that a stored address
// replaces Add New's default.
const Entry kBank = {"Bank", "me", "pw-bank", "card 1234\r\nbranch\rold", "https://bank.example"};
// Shop has an empty note and an empty address. Rows seeded through Start keep these empty, so
// Stored() still equals kShop until Shop itself is updated.
const Entry kShop = {"Shop", "shopper", "pw-shop", "", ""};
const Entry kForum = {"Forum", "poster", "pw-forum", "", "https://forum.example"};

// Copies the five fields of each Entry, in order, into a Row for seeding. kBook is therefore
// stored as Bank, Shop, Forum, and the tests rely on this when they read Stored()[0] as Bank and
// Stored()[2] as Forum.
std::vector<Row> RowsOf(const std::vector<Entry>& entries) {
  std::vector<Row> rows;
  for (const Entry& e : entries) rows.push_back({e.site, e.user, e.password, e.notes, e.address});
  return rows;
}
const std::vector<Row> kBook = RowsOf({kBank, kShop, kForum});

// Reads the site names in stored order. Comparing them checks both which entries exist and that a
// new entry was appended after the seeded ones.
std::vector<std::string> Sites() {
  std::vector<std::string> sites;
  for (const Entry& e : Stored()) sites.push_back(e.site);
  return sites;
}

// The process may not write a file past `bytes` while the object lives: as a
// full disk would, once the journal has been written.
class FileCannotGrowPast {
 public:
  // Keeps the current limits in saved_ and lowers only the soft file-size limit, leaving the hard
  // one as it was. SIGXFSZ is ignored first, so a write past the limit fails with an error instead
  // of ending the test process. None of the return values are checked.
  explicit FileCannotGrowPast(off_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Puts the old limit back before the old handler, so no write can meet the lowered limit while
  // SIGXFSZ has its default action again.
  ~FileCannotGrowPast() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  // Copying is deleted so only one object ever restores the saved limit and handler.
  FileCannotGrowPast(const FileCannotGrowPast&) = delete;
  FileCannotGrowPast& operator=(const FileCannotGrowPast&) = delete;

 private:
  // Filled by getrlimit in the constructor and written back unchanged by the destructor.
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

std::string IntegrityCheck() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(kestrion::test::DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_busy_timeout(db, 5000);
  std::string verdict;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW) verdict += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return verdict;
}

// Helpers that drive the window the way a user would, shared by every test below. The win pointer
// and checks such as Boxes() and Stored() come from BookTest.
class Editing : public BookTest {
 protected:
  void AddNew() { ft::Click(win->AddNewPassword()); }
  // A new entry typed field by field; the web address is left as Add New set it when empty.
  void NewEntry(const Entry& e) {
    AddNew();
    if (!e.site.empty()) ft::TypeText(win->WebSystem(), e.site);
    if (!e.user.empty()) ft::TypeText(win->UserNameTxt(), e.user);
    if (!e.password.empty()) ft::TypeText(win->PassWord(), e.password);
    if (!e.notes.empty()) ft::TypeText(win->Notes(), e.notes);
    if (!e.address.empty()) Retype(win->WebAddress(), e.address);
  }
  // Events are processed after the click so that the save's boxes and its change of view are in
  // place before any check.
  void Save() {
    ft::Click(win->SaveButton());
    ft::ProcessEvents();
  }
  // The answer is queued before the click because the delete question comes up during the click
  // itself.
  void Delete(int answer) {
    ft::QueueAnswers({answer});
    ft::Click(win->DeleteButton());
    ft::ProcessEvents();
  }
  // The entry is on screen with its edits, still to be saved.
  void ExpectEntryKept(const Entry& shown, const char* caption) {
    EXPECT_EQ(win->Height(), kEntry);
    EXPECT_TRUE(win->RoundRectangle2().Visible());
    EXPECT_FALSE(win->Listbox1().Visible());
    EXPECT_TRUE(ft::IsSeenOnScreen(win->WebSystem()));
    EXPECT_EQ(OnScreen(), shown);
    EXPECT_EQ(win->SaveButton().Caption(), caption);
    EXPECT_TRUE(win->SaveButton().Enabled());
  }
  // The state after a completed save, delete, Esc or HOME: search height, the button reset to a
  // disabled SAVE, every field cleared, and the focus in the search box.
  void ExpectSearchView() {
    EXPECT_EQ(win->Height(), kSearch);
    EXPECT_EQ(win->SaveButton().Caption(), "SAVE");
    EXPECT_FALSE(win->SaveButton().Enabled());
    EXPECT_EQ(OnScreen(), Entry{});
    EXPECT_EQ(Focused(), "SearchText");
  }
};

// --- Add New and SAVE ------------------------------------------------------------

TEST_F(Editing, AddNewOpensAnEmptyEntry) {
  Start(kBook);
  Find("o");  // a list: Forum, Shop, Bank (old)
  // The list view must be up, so that Add New is shown to hide the list as well.
  ASSERT_EQ(win->Height(), kList);
  AddNew();
  EXPECT_EQ(win->Height(), kEntry);
  EXPECT_FALSE(win->Listbox1().Visible());
  EXPECT_TRUE(win->RoundRectangle2().Visible());
  EXPECT_EQ(OnScreen(), (Entry{"", "", "", "", "http://www."}));
  EXPECT_EQ(win->SearchText().Text(), "");
  EXPECT_FALSE(win->ClipInfo().Visible());
  EXPECT_EQ(win->SaveButton().Caption(), "SAVE");
  // With the site still blank there is nothing to save, so the button stays off.
  EXPECT_FALSE(win->SaveButton().Enabled());
  EXPECT_EQ(Focused(), "WebSystem");
}

TEST_F(Editing, SaveStoresANewEntryTrimmedAndScrambled) {
  Start();
  // Every field carries surrounding blanks, and the note holds a lone CR. The expected stored
  // entry shows the blanks trimmed and the CR coming back as LF in a note that has no other line
  // end.
  NewEntry({"  New Site  ", " someone ", " s3cret ", "  first\rsecond  ", ""});
  // Clears the log so the note checked at the end can only come from this save.
  ft::ClearLog();
  Save();

  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Stored(), (std::vector<Entry>{{"New Site", "someone", "s3cret", "first\nsecond", "http://www."}}));
  // Each raw column must hold digits only, so none of the typed text reaches the file as it was
  // typed.
  for (const Entry& raw : StoredRaw())
    for (const std::string* column : {&raw.site, &raw.user, &raw.password, &raw.notes, &raw.address})
      EXPECT_EQ(column->find_first_not_of("0123456789"), std::string::npos) << *column;
  ExpectSearchView();
  // The last note played is the search view's chime. It proves the view change went through its
  // usual path.
  EXPECT_EQ(ft::Notes().back(), (ft::NoteEvent{10, 60, 0})) << "the chime of the search view";
}

// One save that the program refuses before writing anything: what was typed, the exact box
// expected, and the control that must get the focus.
struct SaveRefusal {
  const char* name;
  Entry typed;
  std::string box;
  const char* focus;
};
void PrintTo(const SaveRefusal& c, std::ostream* os) { *os << c.name; }

// Duplicates are matched on the whole name, with letter case ignored and surrounding blanks
// trimmed. The blank-password case focuses the password field; every duplicate case focuses the
// site field.
const SaveRefusal kRefusals[] = {
    {"BlankPassword", {"Mail", "postie", "", "", ""}, kBlankPassword, "PassWord"},
    {"SameName", {"Bank", "", "x", "", ""}, kDuplicate, "WebSystem"},
    {"SameNameInOtherLetterCase", {"bANK", "", "x", "", ""}, kDuplicate, "WebSystem"},
    {"SameNameOnceTrimmed", {"  Forum ", "", "x", "", ""}, kDuplicate, "WebSystem"},
};

class SaveRefused : public Editing, public ::testing::WithParamInterface<SaveRefusal> {};

TEST_P(SaveRefused, StoresNothingAndKeepsTheEntry) {
  const SaveRefusal& c = GetParam();
  Start(kBook);
  const auto before = StoredRaw();
  NewEntry(c.typed);
  ft::ClearLog();
  Save();
  EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
  EXPECT_TRUE(AttentionPlayed());
  EXPECT_EQ(Focused(), c.focus);
  // The raw rows are compared so that even a rewrite with equal content would be caught.
  EXPECT_EQ(StoredRaw(), before);
  Entry shown = c.typed;
  // NewEntry left the address as Add New set it, so the entry on screen shows the default rather
  // than the empty typed address.
  shown.address = "http://www.";
  ExpectEntryKept(shown, "SAVE");
}

INSTANTIATE_TEST_SUITE_P(Checks, SaveRefused, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<SaveRefusal>& i) { return std::string(i.param.name); });

// The action is called directly because the disabled button cannot be clicked. This proves the
// action's own blank-site check still stops the save.
TEST_F(Editing, TheBlankSiteCheckHoldsThoughTheButtonCannotBePressedThen) {
  Start(kBook);
  NewEntry({"", "", "pw", "", ""});
  EXPECT_FALSE(win->SaveButton().Enabled()) << "a blank site leaves nothing to save";
  win->SaveButtonAction();
  EXPECT_EQ(Boxes(), std::vector<std::string>{kBlankSite});
  EXPECT_EQ(Focused(), "WebSystem");
  EXPECT_EQ(Stored().size(), kBook.size());
}

// Each stored name contains "Bank", or only starts or ends with it, but none equals it. The new
// entry is therefore stored, last.
TEST_F(Editing, ANameThatOnlyContainsAStoredOneIsNoDuplicate) {
  Start({{"MyBank", "", "p", "", ""}, {"Bank2", "", "p", "", ""}, {"xBankx", "", "p", "", ""}});
  NewEntry({"Bank", "", "pw", "", ""});
  Save();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Sites(), (std::vector<std::string>{"MyBank", "Bank2", "xBankx", "Bank"}));
}

// --- the save button as the mark of unsaved changes ----------------------------------

TEST_F(Editing, TheSaveButtonFollowsTheEditsAndTheSiteName) {
  // Each step runs on the state the previous one left behind, so their order matters. A user name
  // alone does not enable SAVE, a site of blanks counts as blank, and an opened entry shows a
  // disabled UPDATE until something changes.
  Start(kBook);
  struct Step {
    const char* what;
    std::function<void()> act;
    int height;
    const char* caption;
    bool enabled;
  };
  const Step steps[] = {
      {"start", [] {}, kSearch, "SAVE", false},
      {"Add New", [&] { AddNew(); }, kEntry, "SAVE", false},
      {"a user name under a blank site", [&] { ft::TypeText(win->UserNameTxt(), "u"); }, kEntry, "SAVE", false},
      {"a site", [&] { ft::TypeText(win->WebSystem(), "S"); }, kEntry, "SAVE", true},
      {"the site made blanks", [&] { Retype(win->WebSystem(), "   "); }, kEntry, "SAVE", false},
      {"Esc", [&] { ft::PressKey(win->WebSystem(), ft::Key::Escape); }, kSearch, "SAVE", false},
      {"an opened entry", [&] { Find("shop"); }, kEntry, "UPDATE", false},
      {"a note typed", [&] { ft::TypeText(win->Notes(), "n"); }, kEntry, "UPDATE", true},
      {"UPDATE", [&] { Save(); }, kSearch, "SAVE", false},
  };
  // SCOPED_TRACE tags any failure with the step's name.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(win->Height(), s.height);
    EXPECT_EQ(win->SaveButton().Caption(), s.caption);
    EXPECT_EQ(win->SaveButton().Enabled(), s.enabled);
  }
  EXPECT_TRUE(Boxes().empty());
}

// --- the five fields: the key filter and Esc -------------------------------------

class EachField : public Editing, public ::testing::WithParamInterface<const char*> {
 protected:
  // Looks the control up by the name given as the test parameter, so one body serves all five
  // fields.
  fw::TextControl& Field() { return win->Find<fw::TextControl>(GetParam()); }
};

TEST_P(EachField, SwallowsTypedCharactersPastAsciiAndEscLeavesWithoutAsking) {
  Start(kBook);
  Open("shop");
  const std::string was = Field().Text();
  // The cursor sits at the start, so any accepted character would show up there.
  Field().SetSelStart(0);
  ft::TypeText(Field(), "\xC3\xA9\xE2\x82\xAC");  // é€
  // The multi-byte characters are swallowed by the key filter: the text is unchanged and the
  // button stays off, since nothing changed.
  EXPECT_EQ(Field().Text(), was);
  EXPECT_FALSE(win->SaveButton().Enabled());

  // An ASCII character counts as an edit. This makes Esc leave with unsaved changes, which it does
  // with no prompt and nothing stored.
  ft::TypeText(Field(), "x");
  ASSERT_TRUE(win->SaveButton().Enabled());
  ft::PressKey(Field(), ft::Key::Escape);
  EXPECT_TRUE(Boxes().empty()) << "no save prompt";
  ExpectSearchView();
  EXPECT_EQ(Stored(), (std::vector<Entry>{kBank, kShop, kForum}));
}

INSTANTIATE_TEST_SUITE_P(Fields, EachField,
                         ::testing::Values("WebSystem", "UserNameTxt", "PassWord", "Notes", "WebAddress"));

// --- UPDATE ------------------------------------------------------------------------------

TEST_F(Editing, UpdateRewritesTheOpenedEntry) {
  Start(kBook);
  const auto before = StoredRaw();
  Open("forum");
  // The trailing blank in the new name is trimmed on store, as the expected entry shows.
  Retype(win->WebSystem(), "Forum Two ");
  Retype(win->PassWord(), "new-pw");
  Save();

  EXPECT_TRUE(Boxes().empty());
  const auto after = Stored();
  ASSERT_EQ(after.size(), 3u);
  // The entry stays at index 2. The update rewrites the opened row in place rather than appending
  // a new one.
  EXPECT_EQ(after[2], (Entry{"Forum Two", "poster", "new-pw", "", "https://forum.example"}));
  // The untouched rows are compared raw, so they were not rewritten at all.
  EXPECT_EQ(StoredRaw()[0], before[0]);
  EXPECT_EQ(StoredRaw()[1], before[1]);
  ExpectSearchView();
  EXPECT_EQ(win->SearchText().Text(), "") << "the search box is emptied after an update";
}

// Only the password changes. Bank's note, with its CRLF and its lone CR, must come back in the
// same bytes, while the password's raw form changes.
TEST_F(Editing, UpdateKeepsTheLineEndsOfNotesItDidNotChange) {
  Start(kBook);
  const auto before = StoredRaw();
  Find("bank");
  Retype(win->PassWord(), "other");
  Save();
  const auto after = StoredRaw();
  EXPECT_EQ(after[0].notes, before[0].notes) << "byte for byte";
  EXPECT_EQ(Stored()[0].notes, "card 1234\r\nbranch\rold");
  EXPECT_NE(after[0].password, before[0].password);
}

TEST_F(Editing, ALineBreakTypedIntoANoteTakesTheNotesOwnLineEnd) {
  Start(kBook);
  Find("bank");
  win->Notes().SetSelStart(0);
  // The typed CR lands at the start of the note, in front of the note's first CRLF.
  ft::TypeText(win->Notes(), "pin\r");
  Save();
  // Once the note is edited it is written with one kind of line end, CRLF as its first line has.
  // Both the typed CR and the stored lone CR before "old" come back as CRLF.
  EXPECT_EQ(Stored()[0].notes, "pin\r\ncard 1234\r\nbranch\r\nold");
}

// A note of a million characters on one line, as a pasted key or a dump can
// make it: it opens, shows cut at the width of the notes, takes a typed
// character at its end and is stored whole.
TEST_F(Editing, ANoteOfAMillionCharactersOnOneLineOpensTakesACharacterAndIsStoredWhole) {
  std::string note(1000000, ' ');
  // Letters a to z repeat with no space anywhere, so the field can only wrap by cutting at its
  // width.
  for (size_t i = 0; i < note.size(); ++i) note[i] = static_cast<char>('a' + i % 26);
  Start({{"Bank", "me", "pw-bank", note, "https://bank.example"}, {"Shop", "shopper", "pw-shop", "", ""}});
  Open("bank");
  EXPECT_EQ(win->Notes().Text(), note);
  const std::vector<std::string> lines = ft::LinesOnScreen(win->Notes());
  // The first line and a middle line have the same length, so every full line is cut at the same
  // width.
  ASSERT_GT(lines.size(), 1000u);
  EXPECT_EQ(lines[0].size(), lines[lines.size() / 2].size()) << "cut where the width ends";

  // The cursor goes to the very end, so the typed "!" must be appended after a million characters.
  win->Notes().SetSelStart(static_cast<int>(note.size()));
  ft::TypeText(win->Notes(), "!");
  EXPECT_TRUE(win->SaveButton().Enabled());
  Save();
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_EQ(win->Height(), kSearch);
  EXPECT_EQ(Stored()[0].notes, note + "!");

  // Ordinary notes keep their words whole meanwhile.
  Open("shop");
  // This time the text has spaces, and each wrapped line except the last must end in one, so words
  // are never cut.
  Paste(win->Notes(), "a few words that take more than one line of the notes field to show in full");
  const std::vector<std::string> shop = ft::LinesOnScreen(win->Notes());
  ASSERT_GT(shop.size(), 1u);
  for (size_t i = 0; i + 1 < shop.size(); ++i) EXPECT_EQ(shop[i].back(), ' ') << shop[i];
}

// A site name far longer than a one-line field of the toolkit takes by
// default (another copy or an import may store one): it opens whole, and an
// update of another field stores it whole.
TEST_F(Editing, ASiteNameOfAHundredKilobytesOpensAndAnUpdateStoresItWhole) {
  std::string site = "Long ";
  while (site.size() < 100 * 1024) site += static_cast<char>('a' + site.size() % 26);
  Start({{site, "me", "pw-long", "", ""}, {"Shop", "shopper", "pw-shop", "", ""}});
  Open("long");
  // The opened field must hold the name at full length, not cut at any default length of the
  // toolkit.
  EXPECT_EQ(win->WebSystem().Text().size(), site.size());
  Retype(win->UserNameTxt(), "someone");
  Save();
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_EQ(win->Height(), kSearch);
  const std::vector<Entry> stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].site.size(), site.size());
  // Sizes are compared first, so a mismatch reports two lengths rather than two 100 KB strings.
  EXPECT_TRUE(stored[0].site == site);
  EXPECT_EQ(stored[0].user, "someone");
  EXPECT_EQ(stored[1], kShop);
}

// Each name opens and updates its own row: a name that contains the opened
// one, or equals it but for letter case, is another entry.
TEST_F(Editing, UpdateWritesOnlyTheRowThatWasOpened) {
  // All four names match the search "bank", and they differ only by containing "Bank" or by letter
  // case. An update must touch the opened row alone.
  const std::vector<Row> rows = {{"MyBank", "u", "p", "", ""},
                                 {"Bank", "u", "p", "", ""},
                                 {"bank", "u", "p", "", ""},
                                 {"Bank2", "u", "p", "", ""}};
  for (const Row& target : rows) {
    SCOPED_TRACE(target.site);
    // The book is started only once. before is read again each round, so each round checks only
    // its own update.
    if (!win) Start(rows);
    const auto before = Stored();
    Retype(win->SearchText(), "bank");
    ft::PressKey(win->SearchText(), ft::Key::Return);
    // Picks the list row by its exact site name, so each name is opened in turn.
    ft::ClickListRow(win->Listbox1(), ListRowOf(target.site));
    ASSERT_EQ(win->WebSystem().Text(), target.site);
    Retype(win->UserNameTxt(), "changed");
    Save();
    auto expected = before;
    for (Entry& e : expected)
      if (e.site == target.site) {
        e.user = "changed";
        e.address = "http://www.";  // what the field showed for an empty address
      }
    EXPECT_EQ(Stored(), expected);
  }
}

TEST_F(Editing, UpdateOfAnEntryGoneSinceItOpenedSaysSoAndKeepsTheEdits) {
  Start(kBook);
  Open("forum");
  Retype(win->PassWord(), "new-pw");
  // The row is removed through a second connection while the entry is open. The WHERE clause
  // matches the scrambled form, so the same name scrambles to the same digits every time.
  Sql().Exec("DELETE FROM PassData WHERE Site = '" + Window1::Encrypt("Forum") + "'");
  Save();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("\"Forum\" is no longer in the database"), std::string::npos) << Boxes()[0];
  // The entry stays open as an UPDATE with the new password, and the book keeps only the other two
  // rows.
  ExpectEntryKept({"Forum", "poster", "new-pw", "", "https://forum.example"}, "UPDATE");
  EXPECT_EQ(Sites(), (std::vector<std::string>{"Bank", "Shop"}));
}

// --- writes the database refuses -------------------------------------------------------

TEST_F(Editing, ARenameOntoAnotherEntrysNameIsRefusedInTheDatabasesWords) {
  Start(kBook);
  const auto before = StoredRaw();
  Open("forum");
  // Renaming onto a stored name is passed through to the database, whose UNIQUE constraint on Site
  // refuses it. The box quotes the database's own words.
  Retype(win->WebSystem(), "Shop");
  ft::ClearLog();
  Save();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("UNIQUE constraint failed: PassData.Site"), std::string::npos) << Boxes()[0];
  EXPECT_TRUE(AttentionPlayed());
  EXPECT_EQ(StoredRaw(), before);
  ExpectEntryKept({"Shop", "poster", "pw-forum", "", "https://forum.example"}, "UPDATE");

  // Nothing of the refused write lingers: another name goes through.
  ft::ClearShownBoxes();
  Retype(win->WebSystem(), "Forum Two");
  Save();
  EXPECT_TRUE(Boxes().empty());
  // The same opened row is renamed, and the list keeps its place at the end.
  EXPECT_EQ(Sites(), (std::vector<std::string>{"Bank", "Shop", "Forum Two"}));
}

// A full disk refuses a new entry and an update alike. The user is told in
// their own terms that this change was not stored, that the book is as it was
// and that the edits are still on screen; once there is room, the same SAVE
// goes in.
TEST_F(Editing, AFullDiskRefusesTheChangeSaysNothingStoredWasLostAndAllowsItOnceThereIsRoom) {
  const std::string kNotSaved =
      "The changes were not stored: the password book is as it was before this save, and your edits are still on "
      "screen, so you can try again.\n\nThe database said: ";
  // A 3000-character note needs more pages than the file has.
  const std::string kLong(3000, 'n');
  Start(kBook);
  // The new entry runs first and the update second, so at the end Journal is appended and Forum,
  // at index 2, holds the long note.
  for (bool update : {false, true}) {
    SCOPED_TRACE(update ? "update" : "new entry");
    ft::ClearShownBoxes();
    const auto before = StoredRaw();
    // The file may not grow by a page.
    win->PassDataBase->SQLExecute("PRAGMA max_page_count = 1");
    Entry shown;
    if (update) {
      Open("forum");
      shown = {"Forum", "poster", "pw-forum", kLong, "https://forum.example"};
    } else {
      NewEntry({"Journal", "", "pw", "", ""});
      shown = {"Journal", "", "pw", kLong, "http://www."};
    }
    Paste(win->Notes(), kLong);
    Save();
    ASSERT_EQ(Boxes().size(), 1u);
    // rfind at position 0 checks that the message begins with kNotSaved.
    EXPECT_EQ(Boxes()[0].rfind(kNotSaved, 0), 0u) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find("database or disk is full"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(Boxes()[0].find("lost"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(StoredRaw(), before);
    ExpectEntryKept(shown, update ? "UPDATE" : "SAVE");

    // With room again, the same SAVE is pressed with nothing retyped, proving the edits stayed.
    // Box count 1 means the retry showed nothing new.
    win->PassDataBase->SQLExecute("PRAGMA max_page_count = 100000");
    Save();
    EXPECT_EQ(Boxes().size(), 1u) << "no second message";
    EXPECT_EQ(win->Height(), kSearch);
  }
  EXPECT_EQ(Sites(), (std::vector<std::string>{"Bank", "Shop", "Forum", "Journal"}));
  EXPECT_EQ(Stored()[2].notes, kLong);
}

// The disk refuses the file's growth only when the Commit writes the new
// pages into it, on its helper thread while the windows go on: the journal
// was written, the file was not. The user is told that nothing was stored,
// the file is sound and as it was, and the same save goes in once there is
// room.
TEST_F(Editing, ADiskThatRefusesTheCommitsWritesLeavesTheBookAsItWas) {
  std::vector<Row> rows = kBook;
  // Sixty filler rows come after the three kBook rows. Forum therefore stays at index 2 and
  // Journal is stored last.
  for (int i = 0; i < 60; ++i) rows.push_back({"Site " + std::to_string(i), "", "pw", std::string(500, 'x'), ""});
  Start(rows);
  for (bool update : {false, true}) {
    SCOPED_TRACE(update ? "update" : "new entry");
    ft::ClearShownBoxes();
    if (update) {
      Open("forum");
    } else {
      NewEntry({"Journal", "", "pw", "", ""});
    }
    // Pages of their own, which only the Commit writes into the file.
    win->Notes().SetText(std::string(6000, 'n'));
    // Read after the edit is on screen but before Save, so this is the book's state before the
    // save.
    const auto before = StoredRaw();
    struct stat file {};
    // The limit equals the file's current size, so the file cannot grow at all while Save runs.
    // The limit is lifted at the end of the block, before the retry.
    ASSERT_EQ(stat(kestrion::test::DatabasePath().c_str(), &file), 0);
    {
      FileCannotGrowPast limit(file.st_size);
      Save();
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("The changes were not stored: the password book is as it was before this save", 0), 0u)
        << Boxes()[0];
    EXPECT_NE(Boxes()[0].find("Cannot commit the changes"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(win->Height(), kEntry);
    EXPECT_EQ(StoredRaw(), before);
    // A separate read-only connection must find the file sound after the failed commit.
    EXPECT_EQ(IntegrityCheck(), "ok");

    Save();
    EXPECT_EQ(Boxes().size(), 1u) << "no second message";
    EXPECT_EQ(win->Height(), kSearch);
  }
  EXPECT_EQ(Stored()[2].notes, std::string(6000, 'n'));
  EXPECT_EQ(Stored().back().site, "Journal");
  EXPECT_EQ(Stored().back().notes, std::string(6000, 'n'));
}

// What the user is told when another program holds the book past the wait.
const char* const kInUse = "Another program is using the password book. Close that program, then try again.";

// Three writes times two kinds of failure give the six cases instantiated below.
enum class Op { Insert, Update, Delete };
enum class Fault { Refused, Locked };

struct WriteFault {
  Op op;
  Fault fault;
};
// Builds test names such as "UpdateWhoseCommitFindsTheFileLocked" from the operation and the
// fault.
std::string NameOf(const WriteFault& w) {
  return std::string(w.op == Op::Insert ? "Insert" : w.op == Op::Update ? "Update" : "Delete") +
         (w.fault == Fault::Refused ? "RefusedByTheDatabase" : "WhoseCommitFindsTheFileLocked");
}
void PrintTo(const WriteFault& w, std::ostream* os) { *os << NameOf(w); }

class WriteFails : public Editing, public ::testing::WithParamInterface<WriteFault> {
 protected:
  // The engine refuses the write, or another program on the same file holds
  // a read lock that the commit would have to wait out.
  void Arm(Sql& other) {
    const WriteFault& w = GetParam();
    if (w.fault == Fault::Refused) {
      fw::seams::RefuseDatabaseStatements(w.op == Op::Insert ? "INSERT" : w.op == Op::Update ? "UPDATE" : "DELETE");
    } else {
      win->PassDataBase->SQLExecute("PRAGMA busy_timeout = 100");
      other.Exec("BEGIN");
      other.Exec("SELECT count(*) FROM PassData");
    }
  }
  // An empty verb list stops the refusals. COMMIT ends the other connection's transaction and
  // releases its lock.
  void Disarm(Sql& other) {
    if (GetParam().fault == Fault::Refused) {
      fw::seams::RefuseDatabaseStatements("");
    } else {
      other.Exec("COMMIT");
    }
  }
  // The refusal is cleared even when a failed check ended the test before Disarm, so later tests'
  // writes go through.
  void TearDown() override {
    fw::seams::RefuseDatabaseStatements("");
    Editing::TearDown();
  }
  // The database's words for a refusal; the user's own terms, then the
  // database's words, for a book held by another program.
  std::string Words() const {
    // A refusal shows the database's words, "not authorized". A locked file shows kInUse between
    // blank lines.
    return GetParam().fault == Fault::Refused ? "not authorized" : std::string("\n\n") + kInUse + "\n\n";
  }
  // Delete answers Yes to its question; an insert or an update presses SAVE.
  void Act() {
    if (GetParam().op == Op::Delete) {
      Delete(kYes);
    } else {
      Save();
    }
  }
};

TEST_P(WriteFails, TellsTheDatabasesWordsKeepsTheEntryAndCanBeTriedAgain) {
  const WriteFault& w = GetParam();
  Start(kBook);
  // A second connection to the same file, used only in the Locked cases.
  Sql other;
  const auto before = StoredRaw();
  Entry shown;
  if (w.op == Op::Insert) {
    NewEntry({"Mail", "postie", "pw-mail", "", ""});
    shown = {"Mail", "postie", "pw-mail", "", "http://www."};
  } else {
    Open("forum");
    if (w.op == Op::Update) Retype(win->PassWord(), "new-pw");
    // A delete edits nothing, so the stored password is what stays on screen.
    shown = {"Forum", "poster", w.op == Op::Update ? "new-pw" : "pw-forum", "", "https://forum.example"};
  }
  Arm(other);
  Act();

  const std::vector<std::string> boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find(Words()), std::string::npos) << boxes.back();
  if (w.fault == Fault::Locked) {
    EXPECT_NE(boxes.back().find("database is locked"), std::string::npos) << boxes.back();
    // The locked message carries the raw "database is locked", but without the "The database said"
    // lead-in of other failures.
    EXPECT_EQ(boxes.back().find("The database said"), std::string::npos) << boxes.back();
  }
  EXPECT_EQ(StoredRaw(), before);
  EXPECT_EQ(win->Height(), kEntry);
  EXPECT_TRUE(ft::IsOnScreen(*win));
  EXPECT_EQ(OnScreen(), shown);
  // After a failed delete nothing is edited, so the button stays off. After a failed save the
  // edits are still pending.
  EXPECT_EQ(win->SaveButton().Enabled(), w.op != Op::Delete) << "the edits are still unsaved";

  Disarm(other);
  ft::ClearShownBoxes();
  Act();
  // On the retry a delete shows only its question again, and an insert or update shows nothing.
  EXPECT_EQ(Boxes(), w.op == Op::Delete ? std::vector<std::string>{kDeleteQuestion} : std::vector<std::string>{});
  EXPECT_EQ(win->Height(), kSearch);
  const std::vector<std::string> sites = Sites();
  switch (w.op) {
    case Op::Insert: EXPECT_EQ(sites, (std::vector<std::string>{"Bank", "Shop", "Forum", "Mail"})); break;
    case Op::Update: EXPECT_EQ(Stored()[2].password, "new-pw"); break;
    case Op::Delete: EXPECT_EQ(sites, (std::vector<std::string>{"Bank", "Shop"})); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteFails,
                         ::testing::Values(WriteFault{Op::Insert, Fault::Refused}, WriteFault{Op::Insert, Fault::Locked},
                                           WriteFault{Op::Update, Fault::Refused}, WriteFault{Op::Update, Fault::Locked},
                                           WriteFault{Op::Delete, Fault::Refused}, WriteFault{Op::Delete, Fault::Locked}),
                         [](const ::testing::TestParamInfo<WriteFault>& i) { return NameOf(i.param); });

// Another program holds the book, past the wait, when the user finds or
// saves: the user is told so in their own terms, as at start-up, the edits
// stay, and once that program lets go the same action goes through.
TEST_F(Editing, ABookHeldByAnotherProgramIsToldInTheUsersTermsAndTheEditsStay) {
  const std::string kNotSaved =
      "The changes were not stored: the password book is as it was before this save, and your edits are still on "
      "screen, so you can try again.";
  // Lets the program wait 200 ms for the lock before it gives up. The wait is set back to 0 at the
  // end of the test.
  fw::seams::SetDatabaseLockWait(std::chrono::milliseconds(200));
  Start(kBook);
  AfterTheLookForDamage(*win);
  const auto before = StoredRaw();
  Sql other;
  // An exclusive transaction on the other connection blocks reads as well as writes, so even Find
  // fails.
  other.Exec("BEGIN EXCLUSIVE");

  Find("bank");
  ASSERT_EQ(Boxes().size(), 1u);
  // A failed Find shows kInUse, a blank line, then the raw "database is locked", and the search
  // view stays.
  EXPECT_EQ(Boxes()[0].rfind(kInUse + std::string("\n\n"), 0), 0u) << Boxes()[0];
  EXPECT_NE(Boxes()[0].find("database is locked"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(win->Height(), kSearch);

  ft::ClearShownBoxes();
  ft::ClearLog();
  NewEntry({"Mail", "postie", "pw-mail", "", ""});
  Save();
  ASSERT_EQ(Boxes().size(), 1u);
  // A failed save puts kNotSaved first, then kInUse between blank lines, and leaves out the "The
  // database said" lead-in.
  EXPECT_EQ(Boxes()[0].rfind(kNotSaved + "\n\n" + kInUse + "\n\n", 0), 0u) << Boxes()[0];
  EXPECT_EQ(Boxes()[0].find("The database said"), std::string::npos) << Boxes()[0];
  EXPECT_TRUE(AttentionPlayed());
  ExpectEntryKept({"Mail", "postie", "pw-mail", "", "http://www."}, "SAVE");

  // ROLLBACK releases the file before StoredRaw reads it, and shows that nothing was written
  // meanwhile.
  other.Exec("ROLLBACK");
  EXPECT_EQ(StoredRaw(), before);
  ft::ClearShownBoxes();
  Save();
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_EQ(Sites(), (std::vector<std::string>{"Bank", "Shop", "Forum", "Mail"}));
  fw::seams::SetDatabaseLockWait(std::chrono::milliseconds(0));
}

// --- what the codec cannot store ------------------------------------------------------

enum class Way { Pasted, InputMethod };
// One text the codec cannot store, with the field that gets it, whether it is pasted or committed
// by an input method, and the field's label in the message.
struct Unstorable {
  const char* name;
  bool opened;  // an opened entry (UPDATE) rather than a new one
  const char* field;
  Way way;
  std::string text;
  const char* label;
  std::string described;  // "" when the message must not show the character
};
void PrintTo(const Unstorable& c, std::ostream* os) { *os << c.name; }

// Pasting and input-method commits get past the key filter that EachField checks, so the save
// itself must refuse. Only the password case leaves described empty.
const Unstorable kUnstorable[] = {
    {"TabPastedIntoNotes", false, "Notes", Way::Pasted, "a\tb", "Notes", "a tab"},
    {"AccentPastedIntoSite", false, "WebSystem", Way::Pasted, "Caf\xC3\xA9", "Web Site or System",
     "the character \"\xC3\xA9\" (U+00E9)"},
    {"EuroComposedIntoUserName", false, "UserNameTxt", Way::InputMethod, "\xE2\x82\xAC", "User Name",
     "the character \"\xE2\x82\xAC\" (U+20AC)"},
    {"AccentComposedIntoNotesOfAnOpenedEntry", true, "Notes", Way::InputMethod, "\xC3\xA9", "Notes",
     "the character \"\xC3\xA9\" (U+00E9)"},
    {"NoBreakSpacePastedIntoWebAddress", false, "WebAddress", Way::Pasted, "x\xC2\xA0y", "Web Address (URL)",
     "(U+00A0)"},
    {"AccentPastedIntoPassword", true, "PassWord", Way::Pasted, "\xC3\xA9", "Your Password", ""},
};

class CannotStore : public Editing, public ::testing::WithParamInterface<Unstorable> {};

TEST_P(CannotStore, RefusesTheSaveNamingTheField) {
  const Unstorable& c = GetParam();
  Start(kBook);
  const auto before = StoredRaw();
  if (c.opened) {
    Open("forum");
  } else {
    NewEntry({"Mail", "postie", "pw", "", ""});
  }
  fw::TextControl& field = win->Find<fw::TextControl>(c.field);
  // The cursor goes to the start of the field, so the text is inserted before anything already
  // there.
  field.SetSelStart(0);
  if (c.way == Way::Pasted) {
    Paste(field, c.text);
  } else {
    ft::CommitInputMethodText(field, c.text);
  }
  const Entry shown = OnScreen();
  // A precondition: the text has to be in the field for the save's check to be what refuses it.
  ASSERT_NE(field.Text().find(c.text), std::string::npos) << "the text reached the field";
  ASSERT_TRUE(win->SaveButton().Enabled());
  ft::ClearLog();
  Save();

  ASSERT_EQ(Boxes().size(), 1u);
  const std::string box = Boxes()[0];
  // The message must begin with the field's label in quotes, followed by " holds ".
  EXPECT_EQ(box.rfind(std::string("The field \"") + c.label + "\" holds ", 0), 0u) << box;
  if (c.described.empty()) {
    // For the password, the message must not contain the character itself.
    EXPECT_EQ(box.find(c.text), std::string::npos) << "a password's character is not shown: " << box;
  } else {
    EXPECT_NE(box.find(c.described), std::string::npos) << box;
  }
  EXPECT_NE(box.find("the entry was not saved"), std::string::npos);
  EXPECT_TRUE(AttentionPlayed());
  // The focus moves to the field that holds the text, ready for it to be removed.
  EXPECT_EQ(Focused(), c.field);
  EXPECT_EQ(StoredRaw(), before);
  ExpectEntryKept(shown, c.opened ? "UPDATE" : "SAVE");
}

INSTANTIATE_TEST_SUITE_P(Characters, CannotStore, ::testing::ValuesIn(kUnstorable),
                         [](const ::testing::TestParamInfo<Unstorable>& i) { return std::string(i.param.name); });

// --- DELETE ------------------------------------------------------------------------------

TEST_F(Editing, DeleteAsksWithTheWindowHiddenThenRemovesTheEntry) {
  Start(kBook);
  Open("forum");
  std::vector<bool> shown_while_asked;
  // Records whether the window is on screen at the moment each box comes up. A single false means
  // it was hidden while the question was asked.
  ft::OnBoxShown([&](const ft::ShownBox&) { shown_while_asked.push_back(ft::IsOnScreen(*win)); });
  ft::ClearLog();
  Delete(kYes);

  ASSERT_EQ(ft::ShownBoxes().size(), 1u);
  EXPECT_EQ(ft::ShownBoxes()[0].text, kDeleteQuestion);
  EXPECT_EQ(ft::ShownBoxes()[0].style, 36);
  EXPECT_EQ(ft::ShownBoxes()[0].title, "");
  EXPECT_EQ(shown_while_asked, std::vector<bool>{false});
  EXPECT_TRUE(AttentionPlayed());
  // The delete plays its sound in three steps: load, set the volume, play.
  EXPECT_EQ(ft::SoundEvents(), (std::vector<std::string>{"load PoofSound.mp3", "volume PoofSound.mp3 15",
                                                         "play PoofSound.mp3"}));
  EXPECT_EQ(Sites(), (std::vector<std::string>{"Bank", "Shop"}));
  // The window is back on screen once the delete is done.
  EXPECT_TRUE(ft::IsOnScreen(*win));
  ExpectSearchView();
}

TEST_F(Editing, DeleteAnsweredNoChangesNothing) {
  Start(kBook);
  Open("forum");
  ft::TypeText(win->Notes(), "edit");
  // Captured after the edit, so the No answer must leave the typed note on screen.
  const Entry shown = OnScreen();
  ft::ClearLog();
  Delete(kNo);
  EXPECT_TRUE(ft::SoundEvents().empty());
  EXPECT_EQ(Stored().size(), 3u);
  EXPECT_TRUE(ft::IsOnScreen(*win));
  ExpectEntryKept(shown, "UPDATE");
}

TEST_F(Editing, DeleteRemovesTheOpenedEntryNotTheOneItsSiteFieldNowNames) {
  Start(kBook);
  Open("bank");
  // The site field now names Shop, but Bank was the entry opened. Bank is deleted and Shop
  // survives untouched.
  Retype(win->WebSystem(), "Shop");
  Delete(kYes);
  EXPECT_EQ(Sites(), (std::vector<std::string>{"Shop", "Forum"}));
  EXPECT_EQ(Stored()[0], kShop);
}

TEST_F(Editing, DeleteOfANewEntryDeletesNothing) {
  Start(kBook);
  // An unsaved entry has no row of its own, so deleting it must leave the stored Shop alone.
  NewEntry({"Shop", "", "pw", "", ""});  // the name of a stored entry
  Delete(kYes);
  EXPECT_EQ(Stored(), (std::vector<Entry>{kBank, kShop, kForum}));
  ExpectSearchView();
}

// --- leaving an entry: HOME, a click in the search box, the save prompt ---------------------

enum class Leave { Home, SearchBoxClick, CloseBox };
const char* NameOf(Leave l) { return l == Leave::Home ? "Home" : l == Leave::SearchBoxClick ? "SearchBoxClick" : "CloseBox"; }

// HOME is the window's CloseButton, the search-box case is a mouse-down in SearchText, and
// CloseBox is the window's own close box.
void LeaveBy(Window1& w, Leave l) {
  switch (l) {
    case Leave::Home: ft::Click(w.CloseButton()); break;
    case Leave::SearchBoxClick: ft::MouseDownIn(w.SearchText()); break;
    case Leave::CloseBox: ft::ClickCloseBox(w); break;
  }
}

TEST_F(Editing, HomeWithoutChangesGoesStraightToTheSearchView) {
  Start(kBook);
  Open("forum");
  ft::Click(win->CloseButton());
  EXPECT_TRUE(Boxes().empty());
  ExpectSearchView();
  // HOME also empties the search box, unlike Esc.
  EXPECT_EQ(win->SearchText().Text(), "") << "HOME empties the search box";
}

struct PromptCase {
  Leave leave;
  int answer;
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << NameOf(c.leave) << (c.answer == kYes ? " Yes" : " No"); }

class SavePrompt : public Editing, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(SavePrompt, AsksWithTheSearchRowShownAndDoesAsAnswered) {
  const PromptCase& c = GetParam();
  Start(kBook);
  Open("forum");
  Retype(win->PassWord(), "new-pw");
  std::vector<int> heights;
  // Records the window's height as each box appears. The prompt must come up after the view is
  // back at search height.
  ft::OnBoxShown([&](const ft::ShownBox&) { heights.push_back(win->Height()); });
  ft::ClearLog();
  ft::QueueAnswers({c.answer});
  LeaveBy(*win, c.leave);

  ASSERT_EQ(ft::ShownBoxes().size(), 1u);
  EXPECT_EQ(ft::ShownBoxes()[0].text, kSavePrompt);
  EXPECT_EQ(ft::ShownBoxes()[0].style, 36);
  EXPECT_EQ(heights, std::vector<int>{kSearch});
  EXPECT_TRUE(AttentionPlayed());
  // Yes stores the edited password; No leaves the stored one.
  EXPECT_EQ(Stored()[2].password, c.answer == kYes ? "new-pw" : "pw-forum");
  if (c.leave == Leave::CloseBox) {
    // From the close box either answer ends the program with exit code 0, and the window is gone.
    EXPECT_TRUE(fw::QuitRequested());
    EXPECT_EQ(fw::ExitCode(), 0);
    EXPECT_EQ(fw::GetImplicitWindow("Window1.Window1"), nullptr);
  } else {
    ExpectSearchView();
    EXPECT_FALSE(fw::QuitRequested());
  }
}

INSTANTIATE_TEST_SUITE_P(Leaving, SavePrompt,
                         ::testing::Values(PromptCase{Leave::Home, kNo}, PromptCase{Leave::Home, kYes},
                                           PromptCase{Leave::SearchBoxClick, kNo},
                                           PromptCase{Leave::SearchBoxClick, kYes},
                                           PromptCase{Leave::CloseBox, kNo}, PromptCase{Leave::CloseBox, kYes}),
                         [](const ::testing::TestParamInfo<PromptCase>& i) {
                           return std::string(NameOf(i.param.leave)) + (i.param.answer == kYes ? "Yes" : "No");
                         });

// A save asked for by the prompt that does not store the entry keeps it on
// screen, edits and all; from the close box, the window and the program stay.
enum class Refusal { BlankPassword, Duplicate, WriteRefused };
struct PromptRefusal {
  Leave leave;
  Refusal refusal;
};
// Builds names such as "HomeDuplicate" from how the entry is left and why the save fails.
std::string NameOf(const PromptRefusal& c) {
  return std::string(NameOf(c.leave)) + (c.refusal == Refusal::BlankPassword ? "BlankPassword"
                                         : c.refusal == Refusal::Duplicate   ? "Duplicate"
                                                                             : "WriteRefused");
}
void PrintTo(const PromptRefusal& c, std::ostream* os) { *os << NameOf(c); }

class PromptedSaveRefused : public Editing, public ::testing::WithParamInterface<PromptRefusal> {
 protected:
  // Clears the refusal even when a check failed before the test cleared it itself.
  void TearDown() override {
    fw::seams::RefuseDatabaseStatements("");
    Editing::TearDown();
  }
};

TEST_P(PromptedSaveRefused, KeepsTheEntryAndItsEdits) {
  const PromptRefusal& c = GetParam();
  Start(kBook);
  // With this flag set, ending the program empties the clipboard, as the Closing cases show. The
  // clipboard's "kept" below then proves the program did not end.
  kestrion::Module1::ClearClipBoard = 1;
  Entry shown;
  std::string why;
  switch (c.refusal) {
    case Refusal::BlankPassword:
      NewEntry({"Mail", "postie", "", "", ""});
      shown = {"Mail", "postie", "", "", "http://www."};
      why = kBlankPassword;
      break;
    case Refusal::Duplicate:
      NewEntry({"shop", "", "pw", "", ""});
      shown = {"shop", "", "pw", "", "http://www."};
      why = kDuplicate;
      break;
    case Refusal::WriteRefused:
      Open("forum");
      Retype(win->PassWord(), "new-pw");
      fw::seams::RefuseDatabaseStatements("UPDATE");
      shown = {"Forum", "poster", "new-pw", "", "https://forum.example"};
      why = "not authorized";
      break;
  }
  const auto before = StoredRaw();
  ft::MoveFocusTo(win->WebSystem());  // leaving the password puts it on the clipboard
  // Set after the focus move, which would otherwise leave the password on the clipboard.
  fw::Clipboard().SetText("kept");
  ft::QueueAnswers({kYes});
  LeaveBy(*win, c.leave);
  ft::ProcessEvents();

  const std::vector<std::string> boxes = Boxes();
  // The save prompt comes first, then the box with the reason the save failed.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], kSavePrompt);
  EXPECT_NE(boxes[1].find(why), std::string::npos) << boxes[1];
  EXPECT_EQ(StoredRaw(), before);
  ExpectEntryKept(shown, c.refusal == Refusal::WriteRefused ? "UPDATE" : "SAVE");
  if (c.refusal == Refusal::BlankPassword) { EXPECT_EQ(Focused(), "PassWord"); }
  if (c.refusal == Refusal::Duplicate) { EXPECT_EQ(Focused(), "WebSystem"); }
  EXPECT_FALSE(fw::QuitRequested());
  EXPECT_EQ(fw::GetImplicitWindow("Window1.Window1"), win);
  EXPECT_TRUE(ft::IsOnScreen(*win));
  EXPECT_EQ(Clipboard(), "kept") << "the program has not ended";

  // Mended and answered again, the entry is stored and the leave goes on.
  if (c.refusal == Refusal::WriteRefused) fw::seams::RefuseDatabaseStatements("");
  if (c.refusal == Refusal::BlankPassword) ft::TypeText(win->PassWord(), "pw");
  if (c.refusal == Refusal::Duplicate) Retype(win->WebSystem(), "shop two");
  ft::QueueAnswers({kYes});
  LeaveBy(*win, c.leave);
  if (c.refusal == Refusal::WriteRefused) {
    EXPECT_EQ(Stored()[2].password, "new-pw");
  } else {
    EXPECT_EQ(StoredRaw().size(), before.size() + 1);
  }
  EXPECT_EQ(fw::QuitRequested(), c.leave == Leave::CloseBox);
}

// All nine pairs of three ways to leave and three kinds of refusal.
std::vector<PromptRefusal> AllPromptRefusals() {
  std::vector<PromptRefusal> all;
  for (Leave l : {Leave::Home, Leave::SearchBoxClick, Leave::CloseBox})
    for (Refusal r : {Refusal::BlankPassword, Refusal::Duplicate, Refusal::WriteRefused}) all.push_back({l, r});
  return all;
}

INSTANTIATE_TEST_SUITE_P(Leaving, PromptedSaveRefused, ::testing::ValuesIn(AllPromptRefusals()),
                         [](const ::testing::TestParamInfo<PromptRefusal>& i) { return NameOf(i.param); });

// --- closing the main window -----------------------------------------------------------

class Closing : public Editing, public ::testing::WithParamInterface<int> {};

TEST_P(Closing, EndsTheProgramAndEmptiesTheClipboardOnlyAfterAnExport) {
  const int exported = GetParam();
  Start(kBook);
  // With no edits on screen, closing ends the program at once. The clipboard is emptied only when
  // the flag is set.
  kestrion::Module1::ClearClipBoard = exported;
  fw::Clipboard().SetText("the export");
  ft::ClickCloseBox(*win);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::ExitCode(), 0);
  EXPECT_EQ(Clipboard(), exported ? "" : "the export");
}

INSTANTIATE_TEST_SUITE_P(AfterExport, Closing, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Yes" : "No"; });

// The program asked to end while a SAVE or an UPDATE syncs the file (the
// window system's close, a second close answered at the save prompt, the
// session's SIGTERM): the change goes in whole, the user is never told that
// it was not stored, and the run ends.
struct EndDuringCommit {
  const char* name;
  bool update;
  // SIGTERM is raised; otherwise the close box is clicked.
  bool signal;  // SIGTERM; else the close box
  int answer;   // to a save prompt, should one come
};
void PrintTo(const EndDuringCommit& c, std::ostream* os) { *os << c.name; }

class EndingDuringTheCommit : public Editing, public ::testing::WithParamInterface<EndDuringCommit> {};

TEST_P(EndingDuringTheCommit, KeepsTheChangeWholeAndEndsTheRun) {
  const EndDuringCommit& c = GetParam();
  Start(kBook);
  if (c.update) {
    Open("forum");
    Retype(win->PassWord(), "pw-new");
  } else {
    NewEntry({"Journal", "", "pw-new", "", ""});
  }
  // Each commit is held for 300 ms, and the timer fires 100 ms in, during Save's own event
  // processing. The end is therefore asked for while the commit runs.
  fw::seams::SlowDatabaseCommits(std::chrono::milliseconds(300));
  ft::QueueAnswers({c.answer});
  bool during = false;
  QTimer::singleShot(100, [&] {
    during = true;
    if (c.signal) {
      raise(SIGTERM);
    } else {
      ft::ClickCloseBox(*win);
    }
  });
  Save();
  // The slowdown is lifted before waiting, so a later commit does not lag.
  fw::seams::SlowDatabaseCommits(std::chrono::milliseconds(0));
  // A close that came during the save is carried out once the save is over.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!fw::QuitRequested() && std::chrono::steady_clock::now() < give_up) ft::ProcessEvents();
  // Fails the test when the timer never ran during the save, since nothing would then have been
  // tested.
  ASSERT_TRUE(during) << "the commit was over before the end was asked";
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_TRUE(fw::QuitRequested());
  const std::vector<Entry> stored = Stored();
  if (c.update) {
    EXPECT_EQ(stored[2].password, "pw-new");
  } else {
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[3], (Entry{"Journal", "", "pw-new", "", "http://www."}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commit, EndingDuringTheCommit,
    ::testing::Values(EndDuringCommit{"SaveThenCloseBoxAnsweredYes", false, false, kYes},
                      EndDuringCommit{"SaveThenCloseBoxAnsweredNo", false, false, kNo},
                      EndDuringCommit{"UpdateThenCloseBoxAnsweredYes", true, false, kYes},
                      EndDuringCommit{"UpdateThenCloseBoxAnsweredNo", true, false, kNo},
                      EndDuringCommit{"SaveThenSigterm", false, true, kYes},
                      EndDuringCommit{"UpdateThenSigterm", true, true, kYes}),
    [](const ::testing::TestParamInfo<EndDuringCommit>& i) { return std::string(i.param.name); });

// --- the lock row in the entry view ---------------------------------------------------

const char* kLockKey = "Kestrion Program Lock";

// With the guard on, the site, user, notes, address and delete controls are greyed. The password
// field stays enabled either way.
void ExpectLockGuard(Window1& w, bool on) {
  for (fw::Control* c : std::vector<fw::Control*>{&w.WebSystem(), &w.UserNameTxt(), &w.Notes(), &w.WebAddress(),
                                                  &w.DeleteButton()})
    EXPECT_EQ(c->Enabled(), !on) << c->Name();
  EXPECT_TRUE(w.PassWord().Enabled());
}

TEST_F(Editing, TypingTheLockKeyAsASiteLocksTheOtherFieldsUntilTheEntryIsLeft) {
  // The exact lock key and a copy in other letter case are both recognised. The book is started
  // only once for the two rounds.
  for (const char* typed : {kLockKey, "KESTRION program lock"}) {
    SCOPED_TRACE(typed);
    if (!win) Start(kBook);
    NewEntry({"", "", "pw", "", ""});
    ft::TypeText(win->WebSystem(), typed);
    ExpectLockGuard(*win, true);
    EXPECT_TRUE(win->SaveButton().Enabled()) << "the guard leaves the save button alone";
    // Esc from the password field leaves the entry. This lifts the guard and empties the site
    // field.
    ft::PressKey(win->PassWord(), ft::Key::Escape);
    ExpectLockGuard(*win, false);
    EXPECT_EQ(win->WebSystem().Text(), "");
  }
}

TEST_F(Editing, TheLockRowOpensWithOnlyItsPasswordOpenAndUpdatesAsAnyEntry) {
  Start(kBook);
  // Written the way the lock is written: a row without a web address.
  Sql().Exec("INSERT INTO PassData (Site, UserName, PassWord, Notes) VALUES ('" + Window1::Encrypt(kLockKey) +
             "', '" + Window1::Encrypt("first pet?") + "', '" + Window1::Encrypt("lockpw") + "', '" +
             Window1::Encrypt("rex") + "')");
  Open("kestrion");
  EXPECT_EQ(OnScreen(), (Entry{kLockKey, "first pet?", "lockpw", "rex", "http://www."}));
  ExpectLockGuard(*win, true);
  EXPECT_EQ(Clipboard(), "lockpw");

  Retype(win->PassWord(), "newlock");
  Save();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Stored().back(), (Entry{kLockKey, "first pet?", "newlock", "rex", "http://www."}));
  ExpectLockGuard(*win, false);
}

const std::string kLockName =
    "The name \"Kestrion Program Lock\" belongs to the program lock, so the entry was not saved.\n\nPlease give "
    "the entry another Web Site or System name. To lock the program, choose Lock Program... from the File menu.";

struct LockName {
  const char* name;
  bool opened;       // an opened entry renamed (UPDATE) rather than a new one (SAVE)
  const char* site;  // as typed
};
void PrintTo(const LockName& c, std::ostream* os) { *os << c.name; }

class EntryNamedAsTheLock : public Editing, public ::testing::WithParamInterface<LockName> {};

// The lock's name, however written, is refused with the edits kept: no entry
// becomes a lock the user never set, and the next start is not locked.
TEST_P(EntryNamedAsTheLock, IsRefusedWithTheEditsKept) {
  const LockName& c = GetParam();
  Start(kBook);
  const auto before = StoredRaw();
  if (c.opened) {
    Open("forum");
    Retype(win->WebSystem(), c.site);
    Retype(win->PassWord(), "new-pw");
  } else {
    NewEntry({"", "", "pw", "", ""});
    ft::TypeText(win->WebSystem(), c.site);
  }
  const Entry shown = OnScreen();
  // Read before saving: typing the lock key greys the site field, so later checks expect the guard
  // exactly as it was on screen.
  const bool guarded = !win->WebSystem().Enabled();
  ft::ClearLog();
  Save();

  EXPECT_EQ(Boxes(), std::vector<std::string>{kLockName});
  EXPECT_TRUE(AttentionPlayed());
  EXPECT_EQ(StoredRaw(), before);
  ExpectEntryKept(shown, c.opened ? "UPDATE" : "SAVE");
  // The site field takes the focus, unless the lock-key guard has greyed it.
  if (!guarded) { EXPECT_EQ(Focused(), "WebSystem"); }
  ExpectLockGuard(*win, guarded);

  // Answered Yes, the save prompt of HOME meets the same refusal: the entry stays.
  ft::QueueAnswers({kYes});
  // HOME with the Yes answer queued asks to save, and that save meets the same refusal.
  ft::Click(win->CloseButton());
  ft::ProcessEvents();
  EXPECT_EQ(Boxes().back(), kLockName);
  ExpectEntryKept(shown, c.opened ? "UPDATE" : "SAVE");
  EXPECT_EQ(StoredRaw(), before);

  // The next start opens the book: no lock was made.
  kestrion::test::StopProgram();
  win = &kestrion::test::StartProgram();
  EXPECT_TRUE(ft::IsOnScreen(*win));
  EXPECT_EQ(fw::GetImplicitWindow("Window5.Window5"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryNamedAsTheLock,
    ::testing::Values(LockName{"NewExactly", false, "Kestrion Program Lock"},
                      LockName{"NewInOtherCaseWithBlanks", false, " kestrion program lock "},
                      LockName{"OpenedRenamedInCapitals", true, "KESTRION PROGRAM LOCK"},
                      LockName{"OpenedRenamedWithBlanks", true, "Kestrion Program Lock  "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editing, ASiteChangeNeverShowsABookThatTheLockKeepsClosed) {
  // The book and its lock row are written before the program starts, so it starts with the main
  // window off screen.
  kestrion::test::MakeDatabase(kBook);
  Sql().Exec("INSERT INTO PassData (Site, UserName, PassWord, Notes) VALUES ('" + Window1::Encrypt(kLockKey) +
             "', '" + Window1::Encrypt("pet?") + "', '" + Window1::Encrypt("lockpw") + "', '" +
             Window1::Encrypt("rex") + "')");
  win = &kestrion::test::StartProgram();
  ASSERT_FALSE(ft::IsOnScreen(*win)) << "the unlock prompt is up";
  // The site field is set and then cleared without any typing. Neither change may bring the main
  // window on screen.
  win->WebSystem().SetText("Bank");
  win->WebSystem().SetText("");
  EXPECT_FALSE(ft::IsOnScreen(*win));
}

}  // namespace
}  // namespace booktest
