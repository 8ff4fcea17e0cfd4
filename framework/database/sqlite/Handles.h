#pragma once
// Owners of the C handles the database layer works with: each is released
// exactly once, on every path, when its owner goes.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "framework/FileDescriptor.h"

namespace fw::sqlite {

struct CloseConnection {
  // _v2: statements still alive keep the connection until they are finalized.
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using ConnectionHandle = std::unique_ptr<sqlite3, CloseConnection>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* st) const noexcept { sqlite3_finalize(st); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Prepares the first statement of `sql`. Returns null both on failure (*rc is
// then SQLite's code) and for text with no statement in it (*rc is SQLITE_OK);
// *tail, when asked for, is where the next statement begins.
StatementHandle Prepare(sqlite3* db, std::string_view sql, int* rc, const char** tail = nullptr);

// Code that a file carries in its schema never runs on a connection of ours:
// triggers and views are switched off, and so are foreign keys (a cascade is
// stored code too); functions a schema expression may call are only the
// harmless ones, and the schema cannot be written directly. A book handed over
// by someone else could otherwise delete or change entries whenever the
// program writes. The program's own statements need none of it. To be called
// right after the connection is opened; false, with *why, when a setting did
// not take.
bool ShutOutStoredCode(sqlite3* db, std::string* why);

// The files beside the database are opened through fw::FileDescriptor.
using fw::FileDescriptor;

}  // namespace fw::sqlite
