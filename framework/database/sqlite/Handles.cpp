/*
 * Lets a statement prefix be refused at preparation time, and sets a new connection against code
 * stored in its file. RefuseDatabaseStatements keeps the prefix in a static string, and Prepare
 * consults it through Refused for each statement. ShutOutStoredCode applies five connection
 * settings and checks each one after it is set.
 */
#include "framework/database/sqlite/Handles.h"

#include <cctype>
#include <string>

#include "framework/database/DatabaseSeams.h"

namespace fw {

namespace {
std::string& RefusedPrefix() {
  // Shared by every connection; while it is empty, nothing is refused.
  static std::string prefix;
  return prefix;
}

bool Refused(std::string_view sql) {
  const std::string& prefix = RefusedPrefix();
  if (prefix.empty()) return false;
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  // A prefix longer than what follows the leading space cannot match. For example, "  SELECT 1"
  // with prefix "select" skips 2, leaves 8 ≥ 6 and matches.
  if (sql.size() - i < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(sql[i + k])) != std::tolower(static_cast<unsigned char>(prefix[k])))
      return false;
  }
  return true;
}

int DenyEverything(void*, int, const char*, const char*, const char*, const char*) { return SQLITE_DENY; }
}  // namespace

void seams::RefuseDatabaseStatements(const std::string& prefix) {
  std::string p = prefix;
  size_t i = 0;
  while (i < p.size() && std::isspace(static_cast<unsigned char>(p[i]))) ++i;
  // Leading space is dropped here, since Refused also skips it in the statement before comparing.
  RefusedPrefix() = p.substr(i);
}

namespace sqlite {

StatementHandle Prepare(sqlite3* db, std::string_view sql, int* rc, const char** tail) {
  sqlite3_stmt* st = nullptr;
  // A refused statement fails in the engine itself, as a real refusal would.
  const bool refused = Refused(sql);
  if (refused) sqlite3_set_authorizer(db, DenyEverything, nullptr);
  *rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st, tail);
  // Removed straight after the prepare, so only this one statement is denied.
  if (refused) sqlite3_set_authorizer(db, nullptr, nullptr);
  if (*rc != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return StatementHandle(st);
}

bool ShutOutStoredCode(sqlite3* db, std::string* why) {
  struct Setting {
    int option;
    int value;
    const char* what;
  };
  static constexpr Setting kSettings[] = {
      {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, "triggers"},
      {SQLITE_DBCONFIG_ENABLE_VIEW, 0, "views"},
      {SQLITE_DBCONFIG_ENABLE_FKEY, 0, "foreign keys"},
      {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "functions in the schema"},
      {SQLITE_DBCONFIG_DEFENSIVE, 1, "writes to the schema"},
  };
  for (const Setting& s : kSettings) {
    int now = -1;
    // `now` reads the setting back, so a call that returns SQLITE_OK but leaves another value also
    // fails.
    if (sqlite3_db_config(db, s.option, s.value, &now) != SQLITE_OK || now != s.value) {
      *why = std::string("the database engine cannot shut out the ") + s.what + " stored in a file";
      return false;
    }
  }
  return true;
}

}  // namespace sqlite
}  // namespace fw
