// dialup.h: the dial-up connection: dialling a phone-book entry before a
// check run and hanging it up afterwards, and whether a dial-up connection is
// up, through the system's remote access library.
//
// The library ("RASAPI32") is loaded by name the first time any of this is
// used; when it, or one of the functions the program calls, is missing, it
// counts as unavailable for the rest of the run and every operation does
// nothing (false, no entries). The program hangs up only the connection it
// dialled itself; a connection the user made is never touched.
//
// Dialling and hanging up after a run happen on the check thread, a cancel's
// hang-up on the user-interface thread while the check thread may still run:
// the program's own connection handle is taken over atomically, so that a
// connection is hung up once.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// True when the library and all its functions were found (loads it once).
bool DialUpAvailable();

// True when a dial-up connection is up. A connection found in the
// disconnected state, or whose state cannot be read, makes the program hang
// up its own connection.
bool DialUpConnected();

// Dials the phone-book entry with the user name and password stored with it,
// unless a connection is already up (then true without dialling). True when
// connected. A failed dial hangs up what it started.
bool DialUpDial(const char* entry);

// Hangs up the program's own connection, if it has one, and forgets it.
void DialUpHangUp();
// Forgets the program's own connection without hanging it up: the line stays
// up and is the user's from now on.
void DialUpForget();

// The names of the phone-book entries, in the library's order. Returns 0, or
// the library's error number (8 when memory ran out). Without the library:
// no names and 0.
uint32_t DialUpEntries(std::vector<std::string>* names);

// A message box titled "DialUp Error" with the library's text for the error,
// "Undefined RAS Error." when it has none, or "Failed to load RASAPI32.DLL"
// when the library is unavailable.
void DialUpShowError(HWND owner, uint32_t error);

// After a run (newMail: the run found new mail) or a cancel (newMail false):
// with automatic dialling (useAutoDial 1) and hanging up when finished, the
// program's own connection is hung up, or only forgotten when there is new
// mail and keepLineOnNewMail is set. Otherwise nothing happens.
void HangUpAfterRun(uint32_t useAutoDial, bool hangUpWhenFinished, bool keepLineOnNewMail, bool newMail);
