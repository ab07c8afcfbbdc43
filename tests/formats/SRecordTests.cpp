// One S-record line read: each fault found in its order, with the reason a
// person reads, and a good record's type, bytes and data.
#include <gtest/gtest.h>

#include "ircode/formats/SRecord.h"

using namespace ircode;

namespace {

// Feeds single lines to ReadSRecord and compares the record it returns. The first test takes
// faulty lines that pass the checks before the one they are meant to fail, so the fault reported
// shows the order. The second takes well-formed lines and looks at the type character, the end
// flag and the range DataFrom to DataTo within bytes.
TEST(SRecord, EachFaultInItsOrder)
{
    // Rows for the later faults keep a checksum that adds up, so it cannot hide them: in
    // S30300FFFD, 03 + 00 + FF + FD = 1FF, whose low byte is FF as required. Half a byte more
    // still faults although both numbers in its reason read 3, as the odd digit is not counted
    // there.
    const struct {
        const char* name;
        const char* line;
        ESRecordFault fault;
        const char* why;
        bool bLowerCount;
    } cases[] = {
        {"a data record", "S1130000285F245F2212226A000424290008237C2A", ESRecordFault::None, "", false},
        {"the end record", "S9030000FC", ESRecordFault::None, "", false},
        {"too short", "S90", ESRecordFault::NotARecord, "not an S-record (S0 to S9, then the byte count)", false},
        {"no type digit", "SX030000FC", ESRecordFault::NotARecord, "not an S-record (S0 to S9, then the byte count)",
         false},
        {"a count of no hex", "S1G30000FC", ESRecordFault::CountNotHex,
         "the byte count is not two upper-case hex digits", false},
        {"a count in lower case, else good", "S10a0000285F245F22122295", ESRecordFault::None, "", true},
        {"one byte missing", "S9030000", ESRecordFault::LengthDiffers, "the byte count says 3 bytes, the line holds 2",
         false},
        {"half a byte more", "S9030000FC0", ESRecordFault::LengthDiffers,
         "the byte count says 3 bytes, the line holds 3", false},
        {"a byte of no hex", "S9030000ZC", ESRecordFault::NotHex, "'ZC' is not a hex byte", false},
        {"a wrong checksum", "S9030000FD", ESRecordFault::Checksum, "its checksum does not match", false},
        {"S4", "S4030000FC", ESRecordFault::NoSuchType, "S4 is no record type", false},
        {"shorter than its address", "S30300FFFD", ESRecordFault::ShorterThanAddress,
         "S3 needs 5 bytes for its address and checksum", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const CSRecord record = ReadSRecord(row.line);
        EXPECT_EQ(record.eFault, row.fault);
        EXPECT_EQ(record.strWhy, row.why);
        EXPECT_EQ(record.bCountLowerCase, row.bLowerCount);
    }
}

TEST(SRecord, GoodRecordGivesItsTypeAddressAndData)
{
    const CSRecord header = ReadSRecord("S00600004844521B");
    ASSERT_EQ(header.eFault, ESRecordFault::None) << header.strWhy;
    EXPECT_EQ(header.chType, '0');
    EXPECT_FALSE(header.IsEnd());
    EXPECT_EQ(std::vector<std::uint8_t>(header.bytes.begin() + long(header.DataFrom()),
                                        header.bytes.begin() + long(header.DataTo())),
              (std::vector<std::uint8_t>{'H', 'D', 'R'}));
    // Addresses of 4, 3 and 2 bytes; each count is just the address plus the checksum, so the data
    // range must be empty.
    for (const char* end : {"S70500000000FA", "S804000000FB", "S9030000FC"}) {
        SCOPED_TRACE(end);
        const CSRecord record = ReadSRecord(end);
        EXPECT_EQ(record.eFault, ESRecordFault::None) << record.strWhy;
        EXPECT_TRUE(record.IsEnd());
        EXPECT_EQ(record.DataFrom(), record.DataTo());
    }
}

} // namespace
