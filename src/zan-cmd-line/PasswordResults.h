// The controller's answers to a login and to the user and password operations: its log line and the reply's
// error word for each.
#pragma once

#include <string>

namespace Corvane {

// True when `code` equals `expected` (the word is emptied). Otherwise logs the code's line at information
// level, sets the code's error word (or `fallback` where the code has none) and returns false.
bool mapPasswordResult(int code, int expected, std::string &word, const char *fallback);

} // namespace Corvane
