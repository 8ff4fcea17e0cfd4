// Opening the password database when the main window opens.
#include "book/PassData.h"
#include "book/Window1.h"
#include "framework/Application.h"
#include "framework/FolderItem.h"
#include "framework/MsgBox.h"
#include "framework/SpecialFolder.h"

namespace kestrion {

namespace {
// Looked up afresh, by name, at each use.
std::shared_ptr<fw::FolderItem> DataFolder() { return fw::SpecialFolder::ApplicationData()->Child("Kestrion"); }
std::shared_ptr<fw::FolderItem> DatabaseFile() { return DataFolder()->Child("PassDataBaseURL.rsd"); }

// Another program held the book locked for longer than the database waits:
// what the user can do, in their own terms, before the database's words.
// `so` says what could not be done, `then` what to do once that program is
// closed.
std::string BookInUse(const std::string& so, const std::string& then, const std::string& message) {
  return "Another program is using the password book" + so + ". Close that program, then " + then + ".\n\n" +
         message;
}

// The database's message, with what the user can do when another program
// holds the book.
std::string OpenFailure(fw::SqlDatabase& db) {
  if (!db.ErrorIsBusy()) return db.ErrorMessage();
  return BookInUse(", so Kestrion cannot open it", "start Kestrion again", db.ErrorMessage());
}

// Why the opened file cannot serve as the book: "" when its table, with every
// column the program reads and writes, is there. Nothing is written.
std::string NotABook(fw::SqlDatabase& db) {
  db.SQLSelect("select Site, PassWord, Notes, UserName, WebAddress from PassData where 0");
  if (!db.Error()) return {};
  if (db.ErrorIsBusy()) return OpenFailure(db);
  return "Kestrion cannot use the file \"" + DatabaseFile()->NativePath() +
         "\": it is an SQLite database, but not a Kestrion password book (" + db.ErrorMessage() +
         ").\n\nThe file was left as it is.";
}
// A book that a first start made but did not finish: the file stands, still
// empty, without its table (the run ended between the two). It holds nothing
// anyone wrote, so the table is made now. A database with anything in it, or
// marked by another program, is not this.
bool UnfinishedBook(fw::SqlDatabase& db) {
  auto rs = db.SQLSelect(
      "select (select count(*) from sqlite_master) as Things, (select user_version from pragma_user_version) as "
      "Version");
  return !db.Error() && rs->Field("Things").StringValue() == "0" && rs->Field("Version").StringValue() == "0";
}
// The book is the user's alone. A folder or book of another user is refused
// before anything is changed. "" when all is well.
std::string NotTheUsersAlone() {
  struct Item {
    std::shared_ptr<fw::FolderItem> item;
    const char* what;
  };
  const Item items[] = {{DataFolder(), "folder"}, {DatabaseFile(), "password book"}};
  for (const Item& i : items) {
    if (!i.item->Exists() || i.item->OwnedByUser()) continue;
    const std::string path = i.item->NativePath();
    return "Kestrion cannot use the " + std::string(i.what) + " \"" + path +
           "\": it belongs to another user, so the passwords in it would not be yours alone. Nothing was "
           "changed.\n\nIf it is yours (restored from a backup, for example), make it your own again, for example "
           "with\n    sudo chown -R \"$USER\" \"" +
           path + "\"\nthen start Kestrion again.";
  }
  return {};
}
// The user's own folder and book are made readable by the user only (a backup
// restored, or another tool, may have opened them to others), once the book
// is open and known to be one, before an entry is read: a start that is
// refused changes nothing. "" when all is well.
std::string MadePrivate(fw::SqlDatabase& db) {
  std::string why;
  if (!DataFolder()->MakePrivate(&why)) {
    return "Kestrion cannot make the folder \"" + DataFolder()->NativePath() + "\" readable by you only (" + why +
           "), so it was not opened.";
  }
  if (!db.MakePrivate()) {
    return "Kestrion cannot make the password book readable by you only, so it was not opened.\n\n" +
           db.ErrorMessage();
  }
  return {};
}
}  // namespace

void Window1::Event_Open() {
  // When the folder cannot be made, the file's creation below fails and says why.
  if (!DataFolder()->Exists()) DataFolder()->CreateAsFolder();
  if (const std::string refusal = NotTheUsersAlone(); !refusal.empty()) {
    Refuse(refusal);
    return;
  }

  // First start: a new file with the table, and no lock to look for.
  std::string creation_failure;
  if (!DatabaseFile()->Exists()) {
    PassDataBase = std::make_shared<fw::SqlDatabase>();
    PassDataBase->SetDatabaseFile(DatabaseFile());
    if (PassDataBase->CreateDatabaseFile() && PassDataBase->Connect()) {
      if (const std::string refusal = MadePrivate(*PassDataBase); !refusal.empty()) {
        Refuse(refusal);
        return;
      }
      PassDataBase->SQLExecute(kCreatePassData);
      PassDataBase->Commit();
      if (PassDataBase->Error()) fw::MsgBox(PassDataBase->ErrorMessage());
      Ding2();
      // A new book has no lock.
      lock_scan_done_ = true;
      return;
    }
    // Another copy of the program may have made the file meanwhile: it is
    // opened below. If there is still no file, this is why.
    creation_failure = PassDataBase->ErrorMessage();
  }

  // Every other start, and a first start whose creation failed.
  PassDataBase = std::make_shared<fw::SqlDatabase>();
  PassDataBase->SetDatabaseFile(DatabaseFile());
  const bool connected = PassDataBase->Connect();
  // The user closed the window while the book was waited for: nothing to say.
  if (fw::QuitRequested()) return;
  std::string refusal;
  if (!connected) {
    refusal = !creation_failure.empty() && !DatabaseFile()->Exists() ? creation_failure : OpenFailure(*PassDataBase);
  } else {
    refusal = NotABook(*PassDataBase);
    if (!refusal.empty() && UnfinishedBook(*PassDataBase)) {
      PassDataBase->SQLExecute(kCreatePassData);
      PassDataBase->Commit();
      refusal = PassDataBase->Error() ? PassDataBase->ErrorMessage() : NotABook(*PassDataBase);
    }
    if (refusal.empty()) refusal = MadePrivate(*PassDataBase);
  }
  if (!refusal.empty()) {
    Refuse(refusal);
    return;
  }
  Ding2();
  // A damaged book opens like any other, and its first save would fail. The
  // whole file is looked over meanwhile, off the user's way: on a large book
  // that takes longer than the whole start. The user hears of damage as soon
  // as it is found, before typing in work that could not be stored; from then
  // on nothing is written into the file, so that it stays as it is for its
  // repair. The verdict never comes once the database is gone, and the
  // window's database goes no later than the window.
  PassDataBase->CheckForDamage([this](const std::string& damage) {
    if (damage.empty()) return;
    AttentionSound();
    fw::MsgBox(DamagedBook(damage));
  });

  // The last step of every start but the first: is the book locked?
  StartupLockScan();
}

std::string Window1::DamagedBook(const std::string& damage) {
  const std::string folder = DataFolder()->NativePath();
  return "The password book \"" + DatabaseFile()->NativePath() +
         "\" is damaged. Kestrion writes nothing more into it, so that it stays as it is for its repair: the "
         "entries that can still be read can be found and exported, but no change can be stored.\n\nTo repair it, "
         "quit Kestrion and type in a terminal (the sqlite3 tool comes with the package sqlite3):\n    cd \"" +
         folder +
         "\"\n    mv PassDataBaseURL.rsd PassDataBaseURL.rsd.damaged\n    sqlite3 PassDataBaseURL.rsd.damaged .dump | "
         "sqlite3 PassDataBaseURL.rsd\nthen start Kestrion again and look over your entries. Keep the damaged file "
         "until you are sure that nothing is missing.\n\nWhat was found: " +
         damage;
}

namespace {
std::string Refusal(bool error, const std::string& message, bool busy, bool damage) {
  if (!error) return {};
  if (damage) return Window1::DamagedBook(message);
  if (busy) return BookInUse("", "try again", message);
  return "The database said: " + message;
}
}  // namespace

std::string Window1::DatabaseRefusal(fw::SqlDatabase& db) {
  return Refusal(db.Error(), db.ErrorMessage(), db.ErrorIsBusy(), db.ErrorIsDamage());
}

std::string Window1::DatabaseRefusal(const fw::WriteTransaction& write) {
  return Refusal(write.Error(), write.ErrorMessage(), write.ErrorIsBusy(), write.ErrorIsDamage());
}

// Without its book the program can do nothing: it says why, leaves the file
// untouched and stops.
void Window1::Refuse(const std::string& why) {
  fw::MsgBox(why);
  PassDataBase = nullptr;
  SetVisible(false);
  fw::Quit(1);
}

}  // namespace kestrion
