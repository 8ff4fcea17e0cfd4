/*
 * Runs SQLite's integrity check on a database file on a thread of its own, and calls the verdict
 * on that thread: an empty string for a sound file, or the check's lines or SQLite's message for a
 * damaged one. The destructor raises stop_, then joins the thread. Both the busy handler and the
 * progress handler read stop_, so a check that is waiting for a lock, or is halfway through its
 * pages, ends soon. A stopped check, or one that failed for any reason other than damage, calls no
 * verdict.
 */
#include "framework/database/sqlite/DamageCheck.h"

#include <chrono>

#include "framework/database/sqlite/Connection.h"
#include "framework/database/sqlite/Handles.h"

namespace fw::sqlite {

namespace {
// Enough lines to tell what is damaged; the check ends there.
constexpr int kMostLines = 10;

struct Waiting {
  const std::atomic<bool>* stop;
  std::chrono::steady_clock::time_point since;
};

// Waits for another connection's lock as long as a statement would, unless
// told to stop.
int BusyWait(void* state, int count) {
  auto* w = static_cast<Waiting*>(state);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) w->since = now;
  // Returning 0 makes SQLite give up with SQLITE_BUSY, which ends the check without a verdict.
  if (w->stop->load() || now - w->since >= Connection::LockWait()) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return 1;
}

// A nonzero return interrupts the running statement, so the step loop ends early.
int Stopped(void* stop) { return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0; }
}  // namespace

DamageCheck::DamageCheck(std::string path, Verdict verdict)
    : thread_([this, path = std::move(path), verdict = std::move(verdict)] { Run(path, verdict); }) {}

DamageCheck::~DamageCheck() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void DamageCheck::Run(const std::string& path, const Verdict& verdict) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  const ConnectionHandle db(raw);
  std::string refused;
  if (opened != SQLITE_OK || !ShutOutStoredCode(db.get(), &refused)) return;
  Waiting waiting{&stop_, {}};
  sqlite3_busy_handler(db.get(), BusyWait, &waiting);
  // Stopped runs about every 1000 virtual-machine steps, so a long check notices stop_ quickly.
  sqlite3_progress_handler(db.get(), 1000, Stopped, &stop_);

  int rc = SQLITE_OK;
  // The argument caps the check at 10 reported errors.
  const StatementHandle st = Prepare(db.get(), "PRAGMA integrity_check(" + std::to_string(kMostLines) + ")", &rc);
  std::string lines;
  if (st) {
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      const unsigned char* line = sqlite3_column_text(st.get(), 0);
      if (!lines.empty()) lines += "\n";
      lines += line ? reinterpret_cast<const char*>(line) : "";
    }
  }
  // Read after the loop: lines gathered before an interruption are only part of the check and must
  // not pass as a verdict.
  if (stop_) return;
  if (rc == SQLITE_DONE) {
    // A sound file yields exactly one row, "ok".
    verdict(lines == "ok" ? std::string() : lines);
    return;
  }
  // A file whose very schema cannot be read fails before a line comes out.
  const int code = sqlite3_extended_errcode(db.get()) & 0xff;
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) verdict(sqlite3_errmsg(db.get()));
}

}  // namespace fw::sqlite
