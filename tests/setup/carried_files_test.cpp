// carried_files_test.cpp: the installer writes each file whole or not at
// all: beside its target first, with the stamp's times, then in its place;
// a file that cannot take the target's place leaves the old one as it was
// and nothing beside it.
#include "setup/carried_files.h"

#include "support/dialog_driver.h"
#include "support/test_folders.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The names of the files in a folder.
std::vector<std::string> Names(const TempFolder& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder.File("*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

FILETIME Stamp()
{
    SYSTEMTIME system{2002, 12, 0, 8, 0, 0, 0, 0};
    FILETIME time{};
    SystemTimeToFileTime(&system, &time);
    return time;
}


TEST(CarriedFiles, ANewFileAndAReplacedOneAreWholeWithTheStampAndAlone)
{
    TempFolder folder;
    const std::string target = folder.File("Pigeonwatch.exe");
    const std::string bytes(300000, 'p');
    ASSERT_TRUE(WriteFileWhole(target.c_str(), bytes.data(), bytes.size(), Stamp())) << GetLastError();
    EXPECT_TRUE(ReadWholeFile(target) == bytes);
    FILETIME written{};
    const FILETIME stamp = Stamp();
    ASSERT_TRUE(LastWriteTime(target, &written));
    EXPECT_EQ(CompareFileTime(&written, &stamp), 0);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Pigeonwatch.exe"});

    const std::string shorter = "a shorter program";
    ASSERT_TRUE(WriteFileWhole(target.c_str(), shorter.data(), shorter.size(), Stamp())) << GetLastError();
    EXPECT_EQ(ReadWholeFile(target), shorter);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Pigeonwatch.exe"});
}

TEST(CarriedFiles, ATargetThatCannotBeReplacedStaysAsItWas)
{
    TempFolder folder;
    const std::string target = folder.File("pwfilter.dll");
    WriteWholeFile(target, "the old library");
    // In use, as a running program's library is: open without leave to
    // delete or rename it.
    HANDLE inUse = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    const std::string bytes = "the new library";
    EXPECT_FALSE(WriteFileWhole(target.c_str(), bytes.data(), bytes.size(), Stamp()));
    EXPECT_NE(GetLastError(), 0u);
    CloseHandle(inUse);
    EXPECT_EQ(ReadWholeFile(target), "the old library");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"pwfilter.dll"});

    // A folder that does not exist takes no file.
    const std::string nowhere = folder.File("missing\\Pigeonwatch.html");
    EXPECT_FALSE(WriteFileWhole(nowhere.c_str(), bytes.data(), bytes.size(), Stamp()));
    EXPECT_EQ(Names(folder), std::vector<std::string>{"pwfilter.dll"});
}

}  // namespace
