// test_files.cpp: whole-file reading and writing, and CR LF line ends.
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>

// An existing empty file gives "", not whenMissing; only a failed open returns whenMissing.
std::string ReadWholeFile(const std::string& path, const std::string& whenMissing)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return whenMissing;
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return text;
}

void WriteWholeFile(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot write " << path;
        return;
    }
    if (fwrite(text.data(), 1, text.size(), file) != text.size())
        ADD_FAILURE() << "cannot write " << path;
    fclose(file);
}

std::string Crlf(const std::string& text)
{
    std::string out;
    // The extra space is a guess of one CR for every 16 characters.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Every LF gets a CR, even one that already follows a CR: "a\r\n" becomes "a\r\r\n".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
