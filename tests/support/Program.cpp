/*
 * Starts, runs and stops the program inside a test process, and builds its database beforehand.
 * StartProgram initializes and flushes pending events before handing back the main window;
 * RunProgram goes through the real main with a driver queued for the event loop; StopProgram
 * finalizes. MakeDatabase writes each row encrypted, column by column.
 */
#include "tests/support/Program.h"

#include <cstdlib>
#include <memory>

#include "app/Startup.h"
#include "book/PassData.h"
#include "book/Window1.h"
#include "framework/Application.h"
#include "framework/FolderItem.h"
#include "framework/database/SqlDatabase.h"
#include "framework/testing/Drivers.h"

namespace kestrion::test {

// Relies on XDG_DATA_HOME being set, as test_main does before any test runs.
std::string DataFolderPath() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Kestrion"; }
std::string DatabasePath() { return DataFolderPath() + "/PassDataBaseURL.rsd"; }

Window1& StartProgram() {
  StaticInitialize();
  fw::RunFrameworkInitialization(_Startup);
  // Lets work queued during startup run before the caller inspects windows.
  fw::testing::ProcessEvents();
  return Window1::Instance();
}

int RunProgram(std::function<void()> drive) {
  fw::testing::RunWhenEventLoopStarts(std::move(drive));
  static int argc = 1;
  // A writable char array, since argv holds non-const pointers; static so argv stays valid while
  // RunMain runs.
  static char name[] = "kestrion";
  static char* argv[] = {name, nullptr};
  return RunMain(argc, argv);
}

int StopProgram() {
  StaticFinalize();
  return fw::RuntimeExit();
}

void MakeDatabase(const std::vector<Row>& rows) {
  fw::FolderItem(DataFolderPath()).CreateAsFolder();
  fw::SqlDatabase db;
  db.SetDatabaseFilePath(DatabasePath());
  db.CreateDatabaseFile();
  db.SQLExecute(kCreatePassData);
  for (const Row& r : rows) {
    fw::DatabaseRecord rec;
    rec.Column("Site", Window1::Encrypt(r.site));
    rec.Column("UserName", Window1::Encrypt(r.user));
    rec.Column("PassWord", Window1::Encrypt(r.password));
    rec.Column("Notes", Window1::Encrypt(r.notes));
    rec.Column("WebAddress", Window1::Encrypt(r.address));
    db.InsertRecord("PassData", rec);
  }
  // Commit so the rows are in the file before the program opens it.
  db.Commit();
}

}  // namespace kestrion::test
