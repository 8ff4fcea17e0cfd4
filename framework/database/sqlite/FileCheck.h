#pragma once
// Looks at a database file, and at its folder, before and while SQLite opens
// it. SQLite opens lazily and would take an empty or foreign file for a new
// database, and only finds out at the first save that it cannot write. Nothing
// here writes, and nothing but NarrowCompanions changes anything; no check
// opens what is not a regular file (opening a device can do something by
// itself).
#include <string>

namespace fw::sqlite {

// What can be told without a lock: that the file is there, readable, a file
// of the user the program runs as, not empty, a SQLite database with a sane
// page size, in a folder we can write (SQLite writes its journal beside the
// file). False with *why otherwise.
bool CheckBeforeOpening(const std::string& path, std::string* why);

// SQLite's companion files beside the database (beside the file a symbolic
// link leads to, where SQLite looks for them): its rollback journal, and a WAL
// file with its index. SQLite reads a journal that a run left behind when it
// ended in the middle of a write, and copies its pages back into the file. One
// that is not a regular file of the user the program runs as (a symbolic link
// among them) is refused; nothing is changed.
bool CheckCompanions(const std::string& path, std::string* why);

// Gives the companions that are there no more permissions than the file
// itself (as SQLite gives a new one): they hold earlier pages of the file.
// Each is changed on what was opened, without following a link, and only if
// it is a regular file of the user's; false, with *why, otherwise.
bool NarrowCompanions(const std::string& path, std::string* why);

// That the file holds all the pages its header counts. Asked while holding a
// read lock: a writer in the middle of a commit can make a file look short.
bool CheckPages(const std::string& path, std::string* why);

// Whether the file begins with SQLite's header.
bool HeaderWritten(const std::string& path);

// Why a file could not be made in `folder`, from the error of the attempt:
// the real cause, e.g. that the folder, or the folder above a missing one,
// cannot be written.
std::string FolderProblem(const std::string& folder, int error);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace fw::sqlite
