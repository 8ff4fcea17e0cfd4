#pragma once
// The main window: search row, result list and entry panel, switched by the
// window's height (the three views below). Its members are defined
// by the parts of the program that own them, in eight files: each group below
// names its file, in book/ unless it says lock/.
#include <memory>
#include <string>
#include <vector>

#include "framework/Controls.h"
#include "framework/MenuItem.h"
#include "framework/Window.h"
#include "framework/database/SqlDatabase.h"
#include "framework/database/WriteTransaction.h"

namespace kestrion {

class Window1 : public fw::Window {
 public:
  // Window1.cpp: the window's end, and its implicit instance, made on first
  // request.
  ~Window1() override;
  static Window1& Instance();

  // The program's one database, opened by Event_Open (Database.cpp).
  std::shared_ptr<fw::SqlDatabase> PassDataBase;

  // The views, by the window's height.
  static constexpr int kSearchHeight = 86;
  static constexpr int kListHeight = 385;
  static constexpr int kEntryHeight = 456;

  // The address an empty web-address field is given: nothing to launch yet.
  static constexpr const char* kAddressStart = "http://www.";

  // 1. creation: Window1.cpp
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();

  // 2. controls, found by name: Window1.cpp
  fw::Label& Label1();
  fw::BevelButton& FindButton();
  fw::BevelButton& AddNewPassword();
  fw::TextField& SearchText();
  fw::Listbox& Listbox1();
  fw::RoundRectangle& RoundRectangle1();
  fw::PushButton& SaveButton();
  fw::PushButton& DeleteButton();
  fw::NotePlayer& NotePlayer1();
  fw::PushButton& CloseButton();
  fw::RoundRectangle& RoundRectangle2();
  fw::Label& Label4();
  fw::TextField& WebSystem();
  fw::Label& Label5();
  fw::TextField& UserNameTxt();
  fw::Label& Label2();
  fw::TextField& PassWord();
  fw::Label& Label3();
  fw::TextArea& Notes();
  fw::BevelButton& ShowHideButton();
  fw::Label& ClipInfo();
  fw::BevelButton& BevelButton1();
  fw::Label& Label7();
  fw::TextField& WebAddress();
  fw::BevelButton& BevelButton2();

  // 3. control event handlers. Find.cpp: FindButton's, SearchText's KeyDown and
  // MouseDown, Listbox1's. Conveniences.cpp: the contextual menus, PassWord's
  // LostFocus, WebAddress's GotFocus, ShowHideButton's, BevelButton1's and
  // BevelButton2's. Editing.cpp: the rest.
  void FindButton_Action(fw::BevelButton& c);
  void AddNewPassword_Action(fw::BevelButton& c);
  bool SearchText_KeyDown(fw::TextField& c, const std::string& key);
  bool SearchText_MouseDown(fw::TextField& c, int32_t x, int32_t y);
  bool SearchText_ConstructContextualMenu(fw::TextField& c, fw::MenuItem& base, int32_t x, int32_t y);
  bool SearchText_ContextualMenuAction(fw::TextField& c, fw::MenuItem& item);
  bool Listbox1_CellClick(fw::Listbox& c, int32_t row, int32_t column, int32_t x, int32_t y);
  void SaveButton_Action(fw::PushButton& c);
  void DeleteButton_Action(fw::PushButton& c);
  void CloseButton_Action(fw::PushButton& c);
  void WebSystem_TextChange(fw::TextField& c);
  void WebSystem_KeyUp(fw::TextField& c, const std::string& key);
  bool WebSystem_KeyDown(fw::TextField& c, const std::string& key);
  bool WebSystem_ConstructContextualMenu(fw::TextField& c, fw::MenuItem& base, int32_t x, int32_t y);
  bool WebSystem_ContextualMenuAction(fw::TextField& c, fw::MenuItem& item);
  void UserNameTxt_TextChange(fw::TextField& c);
  bool UserNameTxt_KeyDown(fw::TextField& c, const std::string& key);
  void UserNameTxt_KeyUp(fw::TextField& c, const std::string& key);
  bool UserNameTxt_ConstructContextualMenu(fw::TextField& c, fw::MenuItem& base, int32_t x, int32_t y);
  bool UserNameTxt_ContextualMenuAction(fw::TextField& c, fw::MenuItem& item);
  void PassWord_TextChange(fw::TextField& c);
  bool PassWord_KeyDown(fw::TextField& c, const std::string& key);
  void PassWord_KeyUp(fw::TextField& c, const std::string& key);
  void PassWord_LostFocus(fw::TextField& c);
  bool PassWord_ConstructContextualMenu(fw::TextField& c, fw::MenuItem& base, int32_t x, int32_t y);
  bool PassWord_ContextualMenuAction(fw::TextField& c, fw::MenuItem& item);
  void Notes_TextChange(fw::TextArea& c);
  bool Notes_KeyDown(fw::TextArea& c, const std::string& key);
  void Notes_KeyUp(fw::TextArea& c, const std::string& key);
  bool Notes_ConstructContextualMenu(fw::TextArea& c, fw::MenuItem& base, int32_t x, int32_t y);
  bool Notes_ContextualMenuAction(fw::TextArea& c, fw::MenuItem& item);
  void ShowHideButton_Action(fw::BevelButton& c);
  void BevelButton1_Action(fw::BevelButton& c);
  void WebAddress_TextChange(fw::TextField& c);
  bool WebAddress_KeyDown(fw::TextField& c, const std::string& key);
  void WebAddress_KeyUp(fw::TextField& c, const std::string& key);
  void WebAddress_GotFocus(fw::TextField& c);
  bool WebAddress_ConstructContextualMenu(fw::TextField& c, fw::MenuItem& base, int32_t x, int32_t y);
  bool WebAddress_ContextualMenuAction(fw::TextField& c, fw::MenuItem& item);
  void BevelButton2_Action(fw::BevelButton& c);

  // 4. menu items, found by name in the window's menu bar: Window1.cpp
  fw::MenuItem& AboutMenu();
  fw::MenuItem& AboutAboutKestrion();
  fw::MenuItem& AboutHowToUse();
  fw::MenuItem& EditMenu();
  fw::MenuItem& EditSelectAll();
  fw::MenuItem& UntitledMenu0();
  fw::MenuItem& EditPaste();
  fw::MenuItem& EditCopy();
  fw::MenuItem& EditCut();
  fw::MenuItem& UntitledMenu1();
  fw::MenuItem& FileMenu();
  fw::MenuItem& FileUnLockProgram();
  fw::MenuItem& FileLockProgram();
  fw::MenuItem& FileExport();
  fw::MenuItem& FileShowAll();

  // 5. menu handler binding: Window1.cpp
  void AddMenuHandlers(fw::Window& w) override;

  // 6. window events: Open in Database.cpp, Close in Editing.cpp, Activate in
  // lock/Window1_Lock.cpp
  void Event_Open() override;
  void Event_Close() override;

  // 7. menu commands: the About menu's in About.cpp, Export in Export.cpp, Show
  // All in Find.cpp, the lock's in lock/Window1_Lock.cpp
  bool _AboutHowToUse_Action();
  bool _AboutAboutKestrion_Action();
  bool _FileExport_Action();
  bool _FileShowAll_Action();
  bool _FileLockProgram_Action();
  bool _FileUnLockProgram_Action();

  // 8. methods. Window1.cpp: the views, the sounds and the codec (over
  // Codec.h). Find.cpp: FindRecord. Editing.cpp: AddNew, DeleteRecord,
  // SaveButtonAction, GoBackAction. lock/Window1_Lock.cpp: from
  // DeleteProgramLock on.
  void ExpandWindow();
  void ShrinkWindow();
  void FindRecord();
  void DeleteRecord();
  void AddNew();
  void Ding2();
  void AttentionSound();
  static std::string Encrypt(std::string s);
  static std::string Decrypt(std::string s);
  void SaveButtonAction();
  void GoBackAction();
  // Each writes under a write of its own, tells the database's message when
  // the database refuses the lock row, and answers whether the change is in
  // the file; the lock menu items follow the file either way.
  bool DeleteProgramLock();
  bool CreateProgramLock();
  // The same removal inside a write already begun (`hold`, below), which it
  // commits: the lock that was read in it is the one that goes.
  bool DeleteProgramLock(fw::WriteTransaction& write);
  // The lock row as the book holds it now, into the lock globals (emptied
  // when the book holds none), with the lock menu items following it. Read
  // inside `hold`, the book stays so until that write ends. False, once the
  // user has been told why, when it could not be read.
  bool ReadProgramLock(bool& found, fw::WriteTransaction* hold = nullptr);

  // 9. the program lock: lock/Window1_Lock.cpp
  // The site name of the lock row. The row is an ordinary entry, scrambled
  // like any other, so it is found by decoding the site names.
  static constexpr const char* kLockKey = "Kestrion Program Lock";
  // The last step of Event_Open on every start but the first: looks for the
  // lock row and, when there is one, hides the book behind the unlock prompt.
  void StartupLockScan();
  // True while the book must stay closed: until the start-up scan has decided,
  // and while the unlock prompt asks.
  bool ProgramLocked() const;
  // The window is locked while the program is: none of its handlers runs.
  bool Locked() const override { return ProgramLocked(); }

  // 10. a damaged book: Database.cpp
  // What the user is told of a book found damaged (`damage`: what the
  // database found), with the way to repair it.
  static std::string DamagedBook(const std::string& damage);
  // Why the database refused what was just asked of it, as the user is told
  // (the damage and its repair; another program holding the book, and that
  // closing it lets the user try again; or the database's own words); empty
  // when it refused nothing.
  static std::string DatabaseRefusal(fw::SqlDatabase& db);
  // The same for a write that the database refused and that undid itself.
  static std::string DatabaseRefusal(const fw::WriteTransaction& write);

 private:
  // The name the implicit instance is registered under.
  static constexpr const char* kImplicitName = "Window1.Window1";
  // Window1.cpp
  fw::MenuItem& MenuItemNamed(const char* name);
  // Database.cpp
  void Refuse(const std::string& why);
  // lock/Window1_Lock.cpp: the lock menu items as the file holds the lock.
  void FollowLockInFile();
  // Editing.cpp: the entry on display as the book held it when it was opened:
  // its stored values, for UPDATE and DELETE to tell whether the row was
  // changed elsewhere since.
  void RememberOpenedRow(fw::RecordSet& rs);
  bool RowAsOpened(fw::RecordSet& rs);
  std::vector<std::string> opened_row_;
  bool lock_scan_done_ = false;
};

}  // namespace kestrion
