// setup_rules.h: the installer's rules that need no Windows API: the folder
// it proposes after an earlier installation and the uninstall command it
// registers, the destination the user typed made whole and the folders on
// the way to it, the date stamp of the installed files, and the licence text
// as its dialog shows it. The installer shares no code with the program, so
// these small helpers are its own.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The uninstall command of the program at programPath: the path in double
// quotes (a path with blanks would otherwise be read as "C:\Program" and
// arguments), then " /uninstall". False when it does not fit.
bool UninstallCommand(const char* programPath, char* command, size_t capacity);

// The folder of an earlier installation from its uninstall command: the text
// before " /uninstall" (its quotes, when it has them, removed) is a program
// path "X:\dir\...\Pigeonwatch.exe"; the folder is its drive and directory
// with a trailing backslash ("X:\dir\...\"). False when the command holds no
// " /uninstall", or the path no drive and directory, or the folder does not
// fit.
bool FolderFromUninstallCommand(const char* command, char* folder, size_t capacity);

// The destination as the user typed it, made whole: blanks and tabs trimmed
// at both ends; a path that does not begin with a drive letter, a colon and
// a backslash gets drive, a colon and a backslash in front (one that begins
// with a single backslash only the drive and the colon); trailing
// backslashes are dropped, except the root's ("C:\"). False for a text of
// blanks only, or when the result does not fit.
bool CompleteDestination(const char* typed, char drive, char* destination, size_t capacity);

// The folders to create, in order, for a whole destination: each component
// from the first one below the drive's root ("C:\Apps\Mail" gives "C:\Apps"
// and "C:\Apps\Mail"); none for a root.
std::vector<std::string> FoldersToCreate(const char* destination);

// The date stamp of the installed files: seven decimal numbers separated by
// blanks, "year month day hour minute second millisecond".
struct StampTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int millisecond;
};
// Reads the stamp from length bytes (not terminated). False when it does not
// hold seven numbers or one is out of its range (a month 1 to 12, a day 1 to
// 31, an hour 0 to 23, a minute and a second 0 to 59, a millisecond 0 to
// 999, a year 1601 to 30827, as a file time can hold).
bool ParseDateStamp(const char* text, size_t length, StampTime* stamp);

// The licence text as its edit control shows it: every line break made a
// carriage return and line feed, and the final line break left out.
std::string LicenseForDisplay(const char* text, size_t length);
