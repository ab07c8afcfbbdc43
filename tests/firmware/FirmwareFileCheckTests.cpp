// The structure check of a firmware file, and that it leaves the file at its
// start.
#include <string>

#include "learner/IrLearner.h"
#include "platform/File.h"
#include "tests/firmware/FirmwareFiles.h"

namespace {

std::string LfOnly(std::string text)
{
    std::string out;
    for (char ch : text)
        if (ch != '\r') out += ch;
    return out;
}

TEST(FirmwareFileCheck, RecordStructure)
{
    std::string lowerCount = SRecord('1', 0x1000, {1, 2, 3, 4, 5, 6, 7, 8}); // count 0B
    lowerCount[3] = 'b';
    struct Row {
        const char* name;
        std::string content;
        int valid;
    };
    const Row rows[] = {
        {"good file", FirmwareImage(3), 1},
        {"end record alone", kEndRecord, 1},
        {"end record without its line end", FirmwareImage(1) + SRecord('9', 0, {}, ""), 1},
        {"records after the end record are not examined", kEndRecord + "garbage", 1},
        {"a count character that is no digit keeps the head's count", "S1G30000000000\r\n" + kEndRecord, 1},
        // 0x3G: the high digit alone, 48 bytes, then the line end.
        {"a second count character that is no digit adds nothing", "S13G" + std::string(96, '0') + "\r\n" + kEndRecord,
         1},
        {"line feed alone ends the lines", LfOnly(FirmwareImage(2)), 0},
        {"lower-case count", lowerCount + kEndRecord, 0},
        {"no end record", FirmwareImage(2).substr(0, FirmwareImage(2).size() - kEndRecord.size()), 0},
        {"empty file", "", 0},
        {"a line that is no record", SRecord('1', 0, {1}) + "X" + kEndRecord.substr(1), 0},
    };
    CTempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFile file;
        ASSERT_TRUE(file.Open(dir.Write("image.s19", row.content).c_str(), CFile::modeRead));
        CIrLearner learner;
        EXPECT_EQ(learner.CheckFirmwareFile(file), row.valid);
        char head[2] = {0, 0};
        EXPECT_EQ(file.Read(head, 2), row.content.size() < 2 ? row.content.size() : 2u);
        EXPECT_EQ(std::string(head, row.content.size() < 2 ? row.content.size() : 2), row.content.substr(0, 2));
    }
}

} // namespace
