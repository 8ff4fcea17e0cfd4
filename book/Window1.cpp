// The main window's creation, its controls and its three views.
#include "book/Window1.h"

#include "app/MenuBar1.h"
#include "app/Resources.h"
#include "app/Startup.h"
#include "book/Codec.h"
#include "book/ControlRows.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace kestrion {

// Hands back the window registered under kImplicitName, so every caller shares one Window1.
Window1& Window1::Instance() { return fw::ImplicitInstance<Window1>(kImplicitName); }

// Drops the window's hold on the database; the shared_ptr closes it only when no other holder
// remains.
Window1::~Window1() { PassDataBase = nullptr; }

// Static so that Find.cpp's free helpers can decode fields without a window; both pass straight to
// the codec in Codec.h.
std::string Window1::Encrypt(std::string s) { return EncryptText(std::move(s)); }
std::string Window1::Decrypt(std::string s) { return DecryptText(std::move(s)); }

// The window is 430 wide, cannot be resized or maximised, and starts at kSearchHeight, the search
// view; later view changes are made by SetHeight alone.
void Window1::Layout() {
  SetBackdrop(_x_Background2::Background2());
  SetMenuBar(&MenuBar1::Instance());
  SetTitle("Kestrion V1.2");
  // Height 86 shows only the search row and the help button; every panel starts below it.
  SetSize(430, kSearchHeight);
  SetMinSize(64, 64);
  SetMaxSize(32000, 32000);
  SetResizeable(false);
  SetCloseButton(true);
  SetMinimizeButton(true);
  SetMaximizeButton(false);
  SetFullScreen(false);
  SetMenuBarVisible(true);
  SetBackColor(false, 0xDEDBE6);
  SetPlacement(2);
  SetFrame(9);
  SetVisible(true);
  Trace("Window1.Layout");
}

// All controls are made in one pass by _CreateControls0.
void Window1::CreateControls() { _CreateControls0(); }

// Controls are made in the order of the numbered groups below. The accessors and the event
// bindings find each one by the name given here.
void Window1::_CreateControls0() {
  Trace("Window1.CreateControls");
  // Builds the two rounded panels (2-pixel black border, 16 by 16 corners). It returns the panel
  // itself so the buttons and fields after it can name it as their parent.
  auto panel = [this](const char* name, int l, int t, int w, int h, int tab, unsigned fill) -> fw::RoundRectangle& {
    fw::RoundRectangle& c = New<fw::RoundRectangle>(name);
    c.SetPosition(l, t, w, h);
    c.SetTabIndex(tab);
    c.SetFillColor(fill);
    c.SetBorderWidth(2);
    c.SetBorderColor(0x000000);
    c.SetOval(16, 16);
    return c;
  };

  // 1-4: the search row
  MakeLabel(*this, {"Label1", 31, 6, 343, 33, 7}, "Which password are you looking for?",
            {.size = 18, .bold = true, .align = 1});
  // Find runs FindRecord only when the search box holds text; otherwise it warns the user.
  MakeBevelButton(*this, {"FindButton", 249, 38, 61, 29, 1}, "Find");
  FW_BIND(FindButton, Action, FindButton_Action);
  MakeBevelButton(*this, {"AddNewPassword", 307, 38, 67, 29, 13}, "Add New");
  FW_BIND(AddNewPassword, Action, AddNewPassword_Action);
  // Tab index 0 puts the search box first in the tab order. Its KeyDown runs FindRecord on Return
  // and refuses characters above 127. MouseDown runs GoBackAction before the click goes on.
  MakeField(*this, {"SearchText", 20, 38, 229, 28, 0}, {.size = 18});
  FW_BIND(SearchText, KeyDown, SearchText_KeyDown);
  FW_BIND(SearchText, MouseDown, SearchText_MouseDown);
  FW_BIND(SearchText, ConstructContextualMenu, SearchText_ConstructContextualMenu);
  FW_BIND(SearchText, ContextualMenuAction, SearchText_ContextualMenuAction);

  // 5: the result list, hidden until a find has several matches
  {
    // Placed at top 85, just under the 86-pixel search row. Its bottom is 85 + 296 = 381, which
    // fits inside kListHeight (385). FindRecord (with more than one match) and Show All make it
    // visible; a click on a row hides it again.
    fw::Listbox& c = New<fw::Listbox>("Listbox1");
    c.SetTextSize(17);
    c.SetTextUnit(0);
    c.SetPosition(2, 85, 426, 296);
    c.SetTabIndex(15);
    c.SetHeading("Multiple Passwords Have Been Found, Please Select One...");
    c.SetVisible(false);
    FW_BIND(Listbox1, CellClick, Listbox1_CellClick);
  }

  // 6-10: the button panel
  fw::RoundRectangle& rr1 = panel("RoundRectangle1", 20, 393, 390, 41, 21, 0xFFFFFF);
  // Starts disabled. FindRecord and the list click disable it again after filling the fields,
  // because those text changes would otherwise enable it.
  MakePushButton(*this, {"SaveButton", 59, 403, 80, 20, 0, &rr1}, "SAVE").SetEnabled(false);
  FW_BIND(SaveButton, Action, SaveButton_Action);
  MakePushButton(*this, {"DeleteButton", 175, 403, 80, 20, 2, &rr1}, "DELETE");
  FW_BIND(DeleteButton, Action, DeleteButton_Action);
  // Ding2 and AttentionSound each set their own instrument before playing, so this first value
  // does not last past the first sound.
  New<fw::NotePlayer>("NotePlayer1").SetInstrument(1);
  MakePushButton(*this, {"CloseButton", 294, 403, 80, 20, 3, &rr1}, "HOME");
  FW_BIND(CloseButton, Action, CloseButton_Action);

  // 11-24: the entry panel
  fw::RoundRectangle& rr2 = panel("RoundRectangle2", 20, 92, 390, 295, 22, 0xBEE2FF);
  MakeLabel(*this, {"Label4", 31, 99, 190, 20, 0, &rr2}, "Web Site or System:", {.size = 18, .bold = true});
  MakeField(*this, {"WebSystem", 31, 119, 365, 26, 1, &rr2}, {.size = 18});
  FW_BIND(WebSystem, TextChange, WebSystem_TextChange);
  FW_BIND(WebSystem, KeyUp, WebSystem_KeyUp);
  FW_BIND(WebSystem, KeyDown, WebSystem_KeyDown);
  FW_BIND(WebSystem, ConstructContextualMenu, WebSystem_ConstructContextualMenu);
  FW_BIND(WebSystem, ContextualMenuAction, WebSystem_ContextualMenuAction);
  MakeLabel(*this, {"Label5", 31, 150, 177, 21, 2, &rr2}, "User Name:", {.size = 18, .bold = true});
  MakeField(*this, {"UserNameTxt", 31, 171, 368, 26, 3, &rr2}, {.size = 18, .bold = true});
  FW_BIND(UserNameTxt, TextChange, UserNameTxt_TextChange);
  FW_BIND(UserNameTxt, KeyDown, UserNameTxt_KeyDown);
  FW_BIND(UserNameTxt, KeyUp, UserNameTxt_KeyUp);
  FW_BIND(UserNameTxt, ConstructContextualMenu, UserNameTxt_ConstructContextualMenu);
  FW_BIND(UserNameTxt, ContextualMenuAction, UserNameTxt_ContextualMenuAction);
  MakeLabel(*this, {"Label2", 31, 203, 177, 21, 4, &rr2}, "Your Password:", {.size = 18, .bold = true});
  // Masked at creation. ExpandWindow masks it again and resets ShowHideButton to SHOW each time an
  // entry opens.
  MakeField(*this, {"PassWord", 31, 224, 310, 26, 5, &rr2}, {.size = 18, .bold = true, .masked = true});
  FW_BIND(PassWord, TextChange, PassWord_TextChange);
  FW_BIND(PassWord, KeyDown, PassWord_KeyDown);
  FW_BIND(PassWord, KeyUp, PassWord_KeyUp);
  FW_BIND(PassWord, LostFocus, PassWord_LostFocus);
  FW_BIND(PassWord, ConstructContextualMenu, PassWord_ConstructContextualMenu);
  FW_BIND(PassWord, ContextualMenuAction, PassWord_ContextualMenuAction);
  MakeLabel(*this, {"Label3", 31, 256, 177, 17, 6, &rr2}, "Notes:", {.size = 18, .bold = true});
  {
    fw::TextArea& c = New<fw::TextArea>("Notes");
    c.SetTextUnit(0);
    c.SetPosition(31, 277, 368, 46);
    c.SetTabIndex(7);
    c.SetText("");
    c.SetParent(&rr2);
    FW_BIND(Notes, TextChange, Notes_TextChange);
    FW_BIND(Notes, KeyDown, Notes_KeyDown);
    FW_BIND(Notes, KeyUp, Notes_KeyUp);
    FW_BIND(Notes, ConstructContextualMenu, Notes_ConstructContextualMenu);
    FW_BIND(Notes, ContextualMenuAction, Notes_ContextualMenuAction);
  }
  MakeBevelButton(*this, {"ShowHideButton", 344, 224, 55, 26, 8, &rr2}, "Show");
  FW_BIND(ShowHideButton, Action, ShowHideButton_Action);
  // Made visible by FindRecord and the list click once the opened entry's password is on the
  // clipboard.
  MakeLabel(*this, {"ClipInfo", 181, 203, 218, 21, 9, &rr2}, "(has been copied to clipboard)", {.size = 11});
  MakeBevelButton(*this, {"BevelButton1", 344, 349, 52, 26, 10, &rr2}, "Launch");
  FW_BIND(BevelButton1, Action, BevelButton1_Action);
  MakeLabel(*this, {"Label7", 31, 329, 190, 17, 11, &rr2}, "Web Address (URL):", {.size = 18, .bold = true});
  // FillFields sets this field to kAddressStart when the stored address is empty.
  MakeField(*this, {"WebAddress", 31, 349, 310, 26, 12, &rr2}, {.size = 14, .bold = true});
  FW_BIND(WebAddress, TextChange, WebAddress_TextChange);
  FW_BIND(WebAddress, KeyDown, WebAddress_KeyDown);
  FW_BIND(WebAddress, KeyUp, WebAddress_KeyUp);
  FW_BIND(WebAddress, GotFocus, WebAddress_GotFocus);
  FW_BIND(WebAddress, ConstructContextualMenu, WebAddress_ConstructContextualMenu);
  FW_BIND(WebAddress, ContextualMenuAction, WebAddress_ContextualMenuAction);

  // 25: help
  MakeBevelButton(*this, {"BevelButton2", 373, 38, 37, 29, 23}, "Help");
  FW_BIND(BevelButton2, Action, BevelButton2_Action);
}

// --- control accessors -------------------------------------------------------------
fw::Label& Window1::Label1() { return Find<fw::Label>("Label1"); }
// Each accessor finds its control by the exact name used in _CreateControls0, so a control renamed
// there must be renamed here too.
fw::BevelButton& Window1::FindButton() { return Find<fw::BevelButton>("FindButton"); }
fw::BevelButton& Window1::AddNewPassword() { return Find<fw::BevelButton>("AddNewPassword"); }
fw::TextField& Window1::SearchText() { return Find<fw::TextField>("SearchText"); }
fw::Listbox& Window1::Listbox1() { return Find<fw::Listbox>("Listbox1"); }
fw::RoundRectangle& Window1::RoundRectangle1() { return Find<fw::RoundRectangle>("RoundRectangle1"); }
fw::PushButton& Window1::SaveButton() { return Find<fw::PushButton>("SaveButton"); }
fw::PushButton& Window1::DeleteButton() { return Find<fw::PushButton>("DeleteButton"); }
fw::NotePlayer& Window1::NotePlayer1() { return Find<fw::NotePlayer>("NotePlayer1"); }
fw::PushButton& Window1::CloseButton() { return Find<fw::PushButton>("CloseButton"); }
fw::RoundRectangle& Window1::RoundRectangle2() { return Find<fw::RoundRectangle>("RoundRectangle2"); }
fw::Label& Window1::Label4() { return Find<fw::Label>("Label4"); }
fw::TextField& Window1::WebSystem() { return Find<fw::TextField>("WebSystem"); }
fw::Label& Window1::Label5() { return Find<fw::Label>("Label5"); }
fw::TextField& Window1::UserNameTxt() { return Find<fw::TextField>("UserNameTxt"); }
fw::Label& Window1::Label2() { return Find<fw::Label>("Label2"); }
fw::TextField& Window1::PassWord() { return Find<fw::TextField>("PassWord"); }
fw::Label& Window1::Label3() { return Find<fw::Label>("Label3"); }
fw::TextArea& Window1::Notes() { return Find<fw::TextArea>("Notes"); }
fw::BevelButton& Window1::ShowHideButton() { return Find<fw::BevelButton>("ShowHideButton"); }
fw::Label& Window1::ClipInfo() { return Find<fw::Label>("ClipInfo"); }
fw::BevelButton& Window1::BevelButton1() { return Find<fw::BevelButton>("BevelButton1"); }
fw::Label& Window1::Label7() { return Find<fw::Label>("Label7"); }
fw::TextField& Window1::WebAddress() { return Find<fw::TextField>("WebAddress"); }
fw::BevelButton& Window1::BevelButton2() { return Find<fw::BevelButton>("BevelButton2"); }

// --- views -------------------------------------------------------------------------
void Window1::ExpandWindow() {
  // The entry view. Find, Add New and the heading are disabled while an entry is open, but the
  // search box is not. A click in it runs GoBackAction.
  PassWord().SetPassword(true);
  ShowHideButton().SetCaption("SHOW");
  SetHeight(kEntryHeight);
  FindButton().SetEnabled(false);
  AddNewPassword().SetEnabled(false);
  Label1().SetEnabled(false);
  RoundRectangle2().SetVisible(true);
  WebSystem().SetFocus();
}

// Back to the search view. The five entry fields are emptied and the save button reads SAVE again,
// so the next save starts from nothing. The list is hidden, and the search box and buttons are
// enabled again.
void Window1::ShrinkWindow() {
  Listbox1().SetVisible(false);
  UserNameTxt().SetText("");
  PassWord().SetText("");
  WebSystem().SetText("");
  Notes().SetText("");
  WebAddress().SetText("");
  SaveButton().SetCaption("SAVE");
  // Height 86 puts both panels and the list (top 85 or lower) out of sight, so they need not be
  // hidden one by one.
  SetHeight(kSearchHeight);
  SearchText().SetEnabled(true);
  FindButton().SetEnabled(true);
  AddNewPassword().SetEnabled(true);
  Label1().SetEnabled(true);
  SearchText().SetFocus();
  Ding2();
}

void Window1::Ding2() {
  NotePlayer1().SetInstrument(10);
  NotePlayer1().PlayNote(60, 30);
  NotePlayer1().PlayNote(60, 0);
}

// Played before each warning box, such as a read the database refused or "Password Not Found".
void Window1::AttentionSound() {
  NotePlayer1().SetInstrument(46);
  NotePlayer1().PlayNote(40, 40);
  NotePlayer1().PlayNote(40, 0);
}

// --- menus -------------------------------------------------------------------------
fw::MenuItem& Window1::MenuItemNamed(const char* name) {
  // Throws out_of_range when the window has no menu bar or the bar has no item of that name, so
  // every accessor below returns a valid reference or nothing at all.
  fw::MenuItem* item = GetMenuBar() ? GetMenuBar()->Lookup(name) : nullptr;
  if (!item) throw std::out_of_range(std::string("no menu item named ") + name);
  return *item;
}
// The names must match the items of the menu bar set in Layout.
fw::MenuItem& Window1::AboutMenu() { return MenuItemNamed("AboutMenu"); }
fw::MenuItem& Window1::AboutAboutKestrion() { return MenuItemNamed("AboutAboutKestrion"); }
fw::MenuItem& Window1::AboutHowToUse() { return MenuItemNamed("AboutHowToUse"); }
fw::MenuItem& Window1::EditMenu() { return MenuItemNamed("EditMenu"); }
fw::MenuItem& Window1::EditSelectAll() { return MenuItemNamed("EditSelectAll"); }
fw::MenuItem& Window1::UntitledMenu0() { return MenuItemNamed("UntitledMenu0"); }
fw::MenuItem& Window1::EditPaste() { return MenuItemNamed("EditPaste"); }
fw::MenuItem& Window1::EditCopy() { return MenuItemNamed("EditCopy"); }
fw::MenuItem& Window1::EditCut() { return MenuItemNamed("EditCut"); }
fw::MenuItem& Window1::UntitledMenu1() { return MenuItemNamed("UntitledMenu1"); }
fw::MenuItem& Window1::FileMenu() { return MenuItemNamed("FileMenu"); }
fw::MenuItem& Window1::FileUnLockProgram() { return MenuItemNamed("FileUnLockProgram"); }
fw::MenuItem& Window1::FileLockProgram() { return MenuItemNamed("FileLockProgram"); }
fw::MenuItem& Window1::FileExport() { return MenuItemNamed("FileExport"); }
fw::MenuItem& Window1::FileShowAll() { return MenuItemNamed("FileShowAll"); }

// Binds six commands here. Each lambda holds the window by reference and returns its handler's
// bool, which tells the framework whether the command was handled.
void Window1::AddMenuHandlers(fw::Window& w) {
  // The framework passes the window as its base type; only Window1 calls this override, so the
  // cast recovers it.
  auto& self = static_cast<Window1&>(w);
  // While the program lock keeps the book closed the window is locked: the
  // framework takes each command without running it.
  AddMenuHandler("AboutHowToUse", [&self] { return self._AboutHowToUse_Action(); });
  AddMenuHandler("AboutAboutKestrion", [&self] { return self._AboutAboutKestrion_Action(); });
  AddMenuHandler("FileExport", [&self] { return self._FileExport_Action(); });
  AddMenuHandler("FileShowAll", [&self] { return self._FileShowAll_Action(); });
  AddMenuHandler("FileLockProgram", [&self] { return self._FileLockProgram_Action(); });
  AddMenuHandler("FileUnLockProgram", [&self] { return self._FileUnLockProgram_Action(); });
}

}  // namespace kestrion
