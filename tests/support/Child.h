#pragma once
// What the tests that start processes of their own share besides the process
// itself (fw::testing::ChildProcess): texts put on one line for a report.
#include <string>

namespace kestrion::test {

// The text on one line, each line end shown as "|".
inline std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n') c = '|';
  return s;
}

}  // namespace kestrion::test
