// The learned-code frame as text: the layout byte for byte, odd index counts,
// and lengths that need the whole byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/transmit/TransmitFixture.h"
#include "transmit/LearnedCodeFrame.h"

namespace {

// L1 counts the bytes after itself and L2 counts from itself on, so L2 is L1 - 4. The worked
// example has 20 bytes: L1 is 0x13 = 19 and L2 is 0x0F = 15. After L2 come the frame byte, the
// carrier (0x69 = 105), two more values, the table size, the timings as two bytes each with the
// high byte first, and the indices two to a byte, the first in the high half.
TEST(LearnedCodeFrame, LaidOutByteForByte)
{
    struct Row {
        const char* name;
        void (*fill)(CIrSubFnObj&);
        int frameByte;
        const char* frame;
    };
    // clang-format off
    static constexpr Row rows[] = {
        {"worked example", FillWorkedExample, 0, kWorkedExampleFrame},
        {"odd index count drops the last index",
         [](CIrSubFnObj& s) { FillSubFn(s, 105, 1, 2, {22, 64, 342}, {2, 1, 0, 1, 2}); }, 0,
         "1210FF00FF0E0069010203001600400156" "2101"},
        {"frame byte, carrier 43, wide timing values",
         [](CIrSubFnObj& s) { FillSubFn(s, 43, 0, 1, {0x1234, 0xFFFF}, {1, 0}); }, 0xA5,
         "0F10FF00FF0BA52B000102" "1234FFFF" "10"},
        {"frame byte beyond a byte: its low byte, the frame stays whole", FillWorkedExample, 0x1A5,
         "1310FF00FF0FA569010203001600400156210100"},
        {"single index: no index byte",
         [](CIrSubFnObj& s) { FillSubFn(s, 200, 0, 0, {7}, {0}); }, 9,
         "0C10FF00FF0809C8000001" "0007"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CIrSubFnObj subFn;
        row.fill(subFn);
        EXPECT_EQ(BuildLearnedCodeFrame(subFn, row.frameByte).Str(), row.frame);
    }
}

// L1 comes to 10 + 2 * tableSize + indexCount / 2: 15 timings and 176 indices give 10 + 30 + 88 =
// 128. The odd count 431 halves to 215 just as 430 does, so both rows give 255.
TEST(LearnedCodeFrame, LengthsFromHalfWayToTheLargestStateTheWholeByte)
{
    struct Row {
        const char* name;
        int tableSize;
        int indexCount;
        const char* head; // L1, signature, L2
    };
    static constexpr Row rows[] = {
        {"L1 of 128", 15, 176, "8010FF00FF7C"},
        {"L1 of 200", 10, 340, "C810FF00FFC4"},
        {"L1 of 255", 15, 430, "FF10FF00FFFB"},
        {"L1 of 255 with an odd index count", 15, 431, "FF10FF00FFFB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CIrSubFnObj subFn;
        FillLarge(subFn, row.tableSize, row.indexCount);
        // A frame built from an invalid object would prove nothing about lengths, so the row ends
        // here.
        ASSERT_EQ(subFn.IsObjValid(), 1);
        const std::string frame = BuildLearnedCodeFrame(subFn, 0).Str();
        EXPECT_EQ(frame.substr(0, 12), row.head);
        const int l1 = std::stoi(frame.substr(0, 2), nullptr, 16);
        EXPECT_EQ(frame.size(), 2u * (1 + l1)); // L1 counts the bytes that follow it
        EXPECT_EQ(frame.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
}

} // namespace
