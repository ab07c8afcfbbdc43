// CFile: byte reads, the length and the seek to the start.
#include <gtest/gtest.h>

#include <string>

#include "platform/File.h"
#include "tests/platform/TempProfile.h"

namespace {

// Exercises CFile on files in a temporary directory: sequential reads, seeking back, failed opens
// and reuse of one object. Failure shows as a false Open or a count of 0, so the tests go on
// calling an object that is not open and expect zeros from it.
TEST(CFileTest, ReadsEveryByteAndStartsOverAfterSeekToBegin)
{
    CTempDir dir;
    std::string bytes;
    // Every byte value occurs once, so stopping at a zero byte or translating line ends would
    // show.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    WriteText(dir.File("fw.s19"), bytes);

    CFile file;
    ASSERT_TRUE(file.Open(dir.File("fw.s19").c_str(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(file.GetLength(), 256u);
    char buffer[300];
    EXPECT_EQ(file.Read(buffer, 100), 100u);
    EXPECT_EQ(std::string(buffer, 100), bytes.substr(0, 100));
    // Asking for more than is left gives a short count: 256 - 100 = 156. The next read then gives
    // 0.
    EXPECT_EQ(file.Read(buffer, 300), 156u);
    EXPECT_EQ(std::string(buffer, 156), bytes.substr(100));
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    file.SeekToBegin();
    EXPECT_EQ(file.Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], '\0');
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(buffer, 1), 0u);
}

TEST(CFileTest, WhatIsNoReadableFileDoesNotOpen)
{
    CTempDir dir;
    static const struct {
        const char* name;
        std::string path;
    } kRows[] = {
        {"missing", dir.File("missing.s19")},
        {"a directory", dir.Path()},
        {"empty path", ""},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CFile file;
        EXPECT_FALSE(file.Open(row.path.c_str(), CFile::modeRead));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.GetLength(), 0u);
        char byte;
        EXPECT_EQ(file.Read(&byte, 1), 0u);
    }
    CFile none;
    EXPECT_FALSE(none.Open(nullptr, CFile::modeRead));
}

TEST(CFileTest, OpeningAgainReplacesTheFirstFile)
{
    CTempDir dir;
    WriteText(dir.File("a"), "AAAA");
    WriteText(dir.File("b"), "B");
    CFile file;
    ASSERT_TRUE(file.Open(dir.File("a").c_str(), CFile::modeRead));
    // No Close comes between the two opens; length 1 and 'B' prove that nothing of the first file
    // remains.
    ASSERT_TRUE(file.Open(dir.File("b").c_str(), CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 1u);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'B');
}

} // namespace
