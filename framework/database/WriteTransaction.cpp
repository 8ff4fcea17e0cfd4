#include "framework/database/WriteTransaction.h"

#include "framework/database/SqlDatabase.h"

namespace fw {

WriteTransaction::WriteTransaction(SqlDatabase& db) : db_(db) {
  // BEGIN inside an open transaction would be refused by SQLite, and the
  // refusal kept for that transaction's Commit to report as one of its writes.
  if (db_.InTransaction()) {
    message_ = "Another write to the database is still in progress; this one was not begun.";
    return;
  }
  db_.SQLExecute("BEGIN IMMEDIATE");
  if (!db_.Error()) {
    state_ = State::kOpen;
    return;
  }
  message_ = db_.ErrorMessage();
  busy_ = db_.ErrorIsBusy();
  damage_ = db_.ErrorIsDamage();
  // Nothing began, but the database keeps the refused BEGIN for its next
  // Commit to report: forgotten here, so that a later write is not told of it.
  db_.Rollback();
}

WriteTransaction::~WriteTransaction() {
  if (state_ == State::kOpen) db_.Rollback();
}

void WriteTransaction::Refuse() {
  message_ = db_.ErrorMessage();
  busy_ = db_.ErrorIsBusy();
  damage_ = db_.ErrorIsDamage();
  state_ = State::kRefused;
  // A Commit that found the file locked leaves the transaction open, a full
  // disk may leave part of it: undone either way. An undo that fails leaves
  // the reason above as the one to tell.
  db_.Rollback();
}

bool WriteTransaction::Check() {
  if (state_ != State::kOpen) return state_ == State::kCommitted;
  if (db_.Error()) {
    Refuse();
    return false;
  }
  // SQLite ends the whole transaction on a few failures (a full disk, an I/O
  // error); what a caller writes after that would go into a new one.
  if (!db_.InTransaction()) {
    message_ = "The write ended before it was committed; nothing of it was stored.";
    state_ = State::kRefused;
    db_.Rollback();
    return false;
  }
  return true;
}

bool WriteTransaction::Commit() {
  if (!Check()) return false;
  if (state_ == State::kCommitted) return true;
  db_.Commit();
  if (db_.Error()) {
    Refuse();
    return false;
  }
  state_ = State::kCommitted;
  return true;
}

void WriteTransaction::Rollback() {
  if (state_ != State::kOpen) return;
  state_ = State::kRolledBack;
  db_.Rollback();
}

bool WriteTransaction::Error() const { return state_ == State::kRefused; }
std::string WriteTransaction::ErrorMessage() const { return Error() ? message_ : std::string(); }
bool WriteTransaction::ErrorIsBusy() const { return Error() && busy_; }
bool WriteTransaction::ErrorIsDamage() const { return Error() && damage_; }

}  // namespace fw
