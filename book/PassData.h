#pragma once
// The book's one table, as every password book file holds it: stored books
// rely on its name and columns, so they stay as they are.
namespace kestrion {

// Makes the table in a new book.
inline constexpr const char* kCreatePassData =
    "CREATE TABLE PassData(Site VarChar UNIQUE, PassWord VarChar, Notes VarChar, UserName VarChar, "
    "WebAddress VarChar)";

}  // namespace kestrion
