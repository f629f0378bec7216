// test_files.h: whole files and line ends, for tests on either side (native
// and under Wine).
#pragma once
#include <string>

// The file's bytes; whenMissing when it cannot be opened.
std::string ReadWholeFile(const std::string& path, const std::string& whenMissing = "");

// Writes the bytes (replacing the file); a failure fails the running test.
void WriteWholeFile(const std::string& path, const std::string& text);

// Text written with "\n" line ends, as a server sends it: "\r\n".
std::string Crlf(const std::string& text);
