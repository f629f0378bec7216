// ras_stand_in_control.h: the test's side of the stand-in for the remote
// access library (ras_stand_in.cpp): the registry values through which a
// test sets up its phone book, connections, dial outcome and holds, and
// reads back the calls the program made.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Removes every value: no entries, connections or calls.
void StandInReset();
// Writes a list value (REG_MULTI_SZ), a number (REG_DWORD) or a text (REG_SZ).
void StandInWriteList(const char* name, const std::vector<std::string>& items);
void StandInWriteNumber(const char* name, DWORD value);
void StandInWriteText(const char* name, const std::string& text);
// A list value's items, in order (none when it is missing).
std::vector<std::string> StandInReadList(const char* name);
// The calls of one function ("RasDialA", "RasHangUpA", ...), with their
// arguments as recorded.
std::vector<std::string> StandInCalls(const std::string& function);
