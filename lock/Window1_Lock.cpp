// The main window's lock members: the lock row in the book's own table, the
// scan that looks for it at start-up, its removal after a right security
// answer, and the File menu's "Lock Program..." and "UnLock Program...".
#include <memory>
#include <string>

#include "app/Module1.h"
#include "book/Window1.h"
#include "framework/EventLoop.h"
#include "framework/MsgBox.h"
#include "framework/Text.h"
#include "framework/database/WriteTransaction.h"
#include "info/Window2.h"
#include "info/Window3.h"
#include "lock/Window4.h"
#include "lock/Window5.h"

namespace kestrion {

namespace {

// The lock row is the row whose decoded site name equals the key (in any
// letter case); an entry whose name only contains the key is not one.
bool IsLockRow(fw::RecordSet& rs) {
  return fw::Equals(Window1::Decrypt(rs.Field("Site").StringValue()), Window1::kLockKey);
}

// What a lock or an unlock that the book refused tells the user: what did
// not happen, that the book is as it was, and why.
const char* const kLockNotMade =
    "The program was not locked: the password book is as it was before, and what you typed is still there, so you "
    "can try again.";
const char* const kLockNotRemoved =
    "The lock was not removed: the password book is as it was before, and the program stays locked.";

const char* const kLockNotRead =
    "The password book could not be read, so nothing was checked: try again.";

// Moves the set onto the first lock row at or after where it stands, or to its end.
void SeekLockRow(fw::RecordSet& rs) {
  while (!rs.Eof() && !IsLockRow(rs)) {
    rs.MoveNext();
    fw::Yield();
  }
}

bool LockRowInFile(fw::SqlDatabase& db) {
  auto rs = db.SQLSelect("select * from PassData", false);
  rs->MoveFirst();
  SeekLockRow(*rs);
  return !rs->Eof();
}

}  // namespace

bool Window1::ProgramLocked() const { return !lock_scan_done_ || Window5::Asking(); }

void Window1::StartupLockScan() {
  if (!PassDataBase) return;
  auto rs = PassDataBase->SQLSelect("select * from PassData", false);
  rs->MoveFirst();
  SeekLockRow(*rs);
  if (!rs->Eof()) {
    FileLockProgram().SetAutoEnable(false);
    Module1::GatemarkSQ = Decrypt(rs->Field("UserName").StringValue());
    Module1::GatemarkPW = Decrypt(rs->Field("PassWord").StringValue());
    Module1::GatemarkSA = Decrypt(rs->Field("Notes").StringValue());
    SetVisible(false);
    // From here on the prompt keeps the book closed.
    Window5::Instance().SetVisible(true);
  } else {
    FileUnLockProgram().SetAutoEnable(false);
  }
  lock_scan_done_ = true;
}

bool Window1::ReadProgramLock(bool& found, fw::WriteTransaction* hold) {
  found = false;
  if (!PassDataBase) return false;
  std::shared_ptr<fw::RecordSet> rs;
  if (!hold || hold->Check()) rs = PassDataBase->SQLSelect("select * from PassData", false);
  const std::string refused = hold ? (hold->Check() ? "" : DatabaseRefusal(*hold)) : DatabaseRefusal(*PassDataBase);
  if (!refused.empty()) {
    fw::MsgBox(kLockNotRead + fw::EndOfLine() + fw::EndOfLine() + refused);
    return false;
  }
  rs->MoveFirst();
  SeekLockRow(*rs);
  found = !rs->Eof();
  Module1::GatemarkSQ = found ? Decrypt(rs->Field("UserName").StringValue()) : "";
  Module1::GatemarkPW = found ? Decrypt(rs->Field("PassWord").StringValue()) : "";
  Module1::GatemarkSA = found ? Decrypt(rs->Field("Notes").StringValue()) : "";
  FileLockProgram().SetAutoEnable(!found);
  FileUnLockProgram().SetAutoEnable(found);
  return true;
}

void Window1::FollowLockInFile() {
  const bool locked = LockRowInFile(*PassDataBase);
  FileLockProgram().SetAutoEnable(!locked);
  FileUnLockProgram().SetAutoEnable(locked);
}

bool Window1::CreateProgramLock() {
  if (Module1::GatemarkPW.empty() || !Module1::GatemarkCreate) return false;
  Module1::GatemarkCreate = false;
  fw::DatabaseRecord rec;
  rec.Column("Site", Encrypt(kLockKey));
  rec.Column("UserName", Encrypt(fw::Trim(Module1::GatemarkSQ)));
  rec.Column("PassWord", Encrypt(fw::Trim(Module1::GatemarkPW)));
  rec.Column("Notes", Encrypt(fw::Trim(Module1::GatemarkSA)));
  fw::WriteTransaction write(*PassDataBase);
  if (write.Check()) PassDataBase->InsertRecord("PassData", rec);
  if (write.Check() && write.Commit()) return true;

  // The lock is not made, and nothing of it stays pending: say why, and let
  // the menu follow what the file holds.
  fw::MsgBox(kLockNotMade + fw::EndOfLine() + fw::EndOfLine() + DatabaseRefusal(write));
  FollowLockInFile();
  return false;
}

bool Window1::DeleteProgramLock() {
  if (!PassDataBase) return false;
  fw::WriteTransaction write(*PassDataBase);
  return DeleteProgramLock(write);
}

bool Window1::DeleteProgramLock(fw::WriteTransaction& write) {
  // Every row that the start-up scan would take for the lock goes, whatever
  // the letter case of its name.
  if (write.Check()) {
    auto rs = PassDataBase->SQLSelect("select * from PassData", false);
    if (write.Check()) rs->MoveFirst();
    for (SeekLockRow(*rs); write.Check() && !rs->Eof(); SeekLockRow(*rs)) {
      rs->DeleteRecord();
      if (write.Check()) rs->MoveNext();
    }
  }
  if (write.Check() && write.Commit()) {
    FileLockProgram().SetAutoEnable(true);
    FileUnLockProgram().SetAutoEnable(false);
    return true;
  }

  fw::MsgBox(kLockNotRemoved + fw::EndOfLine() + fw::EndOfLine() + DatabaseRefusal(write));
  FollowLockInFile();
  return false;
}

bool Window1::_FileLockProgram_Action() {
  // The guide made here stays silent.
  Module1::NoPlay = true;
  Window2::Instance().SetVisible(false);
  Window3::Instance().SetVisible(false);
  Window4::Instance().SetVisible(true);
  return true;
}

bool Window1::_FileUnLockProgram_Action() {
  AttentionSound();
  if (!fw::AskYesNo("Do you wish to UN-LOCK the Kestrion program so that no password is required to run the program"))
    return true;
  if (DeleteProgramLock()) {
    Module1::GatemarkCreate = false;
    fw::MsgBox("The Kestrion program has been unlocked.  Password is not required to run the program.");
  }
  return true;
}

}  // namespace kestrion
