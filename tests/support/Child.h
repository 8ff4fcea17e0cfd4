#pragma once
// Texts of a child process put on one line for a report (the child itself is
// started through fw::testing::ChildProcess).
#include <string>

namespace kestrion::test {

// The text on one line, each line end shown as "|".
inline std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n') c = '|';
  return s;
}

}  // namespace kestrion::test
