#pragma once
// One write to a database, owned from its start to its end.
//
// It begins under the file's write lock (BEGIN IMMEDIATE, waiting for another
// connection as any write does), so that what the caller reads inside it stays
// as read until the write ends: no other connection can write in between. It
// ends in Commit, or in Rollback, explicit or by leaving the scope: nothing of
// it stays pending to hold the file for others.
//
//   fw::WriteTransaction write(db);
//   if (!write.Check()) return Tell(write);      // the file held elsewhere, damaged, ...
//   db.InsertRecord("PassData", record);
//   if (!write.Check()) return Tell(write);      // refused: undone already
//   if (!write.Commit()) return Tell(write);     // the file busy, a full disk: undone already
//
// Check, after each of the caller's own calls on the database (a select, a
// record set's Edit, Update or DeleteRecord, InsertRecord, SQLExecute), reads
// the database's outcome: the first refusal undoes the whole write at once,
// and the write keeps the database's reason (Error, ErrorMessage, ErrorIsBusy,
// ErrorIsDamage), since the database's own outcome is that of the undo by
// then. A refused write is over: later calls of Check and Commit are False
// and change nothing.
//
// One write at a time on a database: a write begun while another transaction
// is open on it (another WriteTransaction, or writes not yet committed) is
// refused without touching that one, which goes on as if nothing had happened.
#include <string>

namespace fw {

class SqlDatabase;

class WriteTransaction {
 public:
  // Begins the write; Check tells whether it began. `db` outlives the write.
  explicit WriteTransaction(SqlDatabase& db);
  // Rolls back unless committed, rolled back or refused already.
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // True while the write stands (it began, and no call on the database since
  // has been refused), and once it is committed. On a refusal, undoes the
  // write and keeps the reason.
  bool Check();
  // Makes the write permanent. False when it is not (refused before, or the
  // Commit itself failed, when the write is undone and the reason kept).
  bool Commit();
  // Undoes the write: the file stays as it was before it began. Not a refusal
  // (Error stays False): for a caller that finds, inside the write, that it
  // must not go on.
  void Rollback();

  // Why the write was refused; False and "" while it was not.
  bool Error() const;
  std::string ErrorMessage() const;
  // Another connection, most likely another program, held the file locked
  // for longer than the database waits.
  bool ErrorIsBusy() const;
  // The file is damaged.
  bool ErrorIsDamage() const;

 private:
  enum class State { kOpen, kCommitted, kRolledBack, kRefused };
  void Refuse();

  SqlDatabase& db_;
  State state_ = State::kRefused;
  std::string message_;
  bool busy_ = false;
  bool damage_ = false;
};

}  // namespace fw
