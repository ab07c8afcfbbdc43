// The IR data library as the learner relies on it: when a sub-function is
// valid, its size and raw bytes, and the custom carrier bands of the profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/IrData.h"
#include "tests/platform/TempProfile.h"

namespace {

// Checks sub-functions, made of a table of timing values and a sequence of indices into it, and
// the carrier bands read from a profile. Fill loads a sub-function from plain vectors, clearing
// both arrays first, and the tests then ask it for validity, size and raw bytes. Hex and Bands
// turn library objects into values that gtest can compare and print.
void Fill(CIrSubFnObj& subFn, const std::vector<UINT>& table, const std::vector<UINT>& indices)
{
    subFn.m_timingTable.RemoveAll();
    for (UINT value : table) subFn.m_timingTable.Add(value);
    subFn.m_indexSequence.RemoveAll();
    for (UINT index : indices) subFn.m_indexSequence.Add(index);
}

// Gives distinct values, so a table of count entries has no duplicates; the default covers 10 up
// to 10 + count - 1.
std::vector<UINT> Ascending(int count, UINT first = 10)
{
    std::vector<UINT> values;
    for (int i = 0; i < count; ++i) values.push_back(first + static_cast<UINT>(i));
    return values;
}

// Cycles through the table, which keeps each index below tableSize; tableSize must not be 0,
// because it is the divisor.
std::vector<UINT> Indices(int count, UINT tableSize)
{
    std::vector<UINT> indices;
    for (int i = 0; i < count; ++i) indices.push_back(static_cast<UINT>(i) % tableSize);
    return indices;
}

std::string Hex(const CString& bytes)
{
    std::string hex;
    char two[3];
    for (int i = 0; i < bytes.GetLength(); ++i) {
        // Without the cast to unsigned char, a byte such as FF could be sign-extended where char
        // is signed and print as more than two digits.
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(bytes[i]));
        hex += two;
    }
    return hex;
}

// T is the number of table values and H the number of whole index pairs. The limits tested are T
// from 1 to 15, values up to 65535, indices below T and a size up to 255, the most one byte can
// state. With 15 values, 430 indices give 30 + 215 + 10 = 255 and pass, while 432 give 256 and
// fail. The size is still reported for an invalid code.
TEST(SubFnObjTest, ValidOnlyWhenTheLearnedCodeFrameCanStateTheCode)
{
    static const struct {
        const char* name;
        std::vector<UINT> table;
        std::vector<UINT> indices;
        int valid;
        int size; // 2T + H + 10
    } kRows[] = {
        {"no timing values", {}, {}, 0, 10},
        {"one value", {100}, {0, 0}, 1, 13},
        {"worked example", {22, 64, 342}, {2, 1, 0, 1, 0, 0}, 1, 19},
        {"15 values", Ascending(15), Indices(30, 15), 1, 55},
        {"16 values", Ascending(16), Indices(32, 16), 0, 58},
        {"largest value", {65535}, {0, 0}, 1, 13},
        {"value above 65535", {65536}, {0, 0}, 0, 13},
        {"index below T", {5, 6}, {1, 1}, 1, 15},
        {"index equal to T", {5, 6}, {1, 2}, 0, 15},
        {"no index at all", {5}, {}, 1, 12},
        {"odd index count rounds down", {5}, {0, 0, 0}, 1, 13},
        {"size 255", Ascending(15), Indices(430, 15), 1, 255},
        {"size 256", Ascending(15), Indices(432, 15), 0, 256},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CIrSubFnObj subFn;
        Fill(subFn, row.table, row.indices);
        EXPECT_EQ(subFn.IsObjValid() != 0, row.valid != 0);
        EXPECT_EQ(subFn.GetFnSize(), row.size);
    }
}

// In the worked example 22, 64 and 342 become 0016, 0040 and 0156, high byte first, and the index
// pairs (2,1), (0,1), (0,0) pack into 21, 01, 00. The fifth byte, 0F, is 15: the 19 bytes of the
// whole less the four before it.
TEST(SubFnObjTest, RawDataIsTheFrameAfterItsLengthByteWithTheFunctionNumber)
{
    static const struct {
        const char* name;
        int fnNum;
        unsigned carrier, intro, repeat;
        std::vector<UINT> table;
        std::vector<UINT> indices;
        const char* hex;
        // clang-format off
    } kRows[] = {
        {"worked example", 0, 105, 1, 2, {22, 64, 342}, {2, 1, 0, 1, 0, 0},
         "10FF00FF0F0069010203001600400156210100"},
        {"function number in the frame-byte place", 7, 43, 0, 1, {0x1234}, {0, 0}, "10FF00FF0907" "2B000101" "1234" "00"},
        {"function number keeps its low byte", 0x1FF, 105, 1, 0, {1}, {0, 0}, "10FF00FF09FF" "69010001" "0001" "00"},
        {"indices packed high nibble first", 1, 105, 0, 2, {1, 2, 3}, {2, 1, 0, 2}, "10FF00FF0E01" "69000203" "000100020003" "2102"},
    };
    // clang-format on
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CIrSubFnObj subFn;
        subFn.m_nCarrierCode = static_cast<unsigned char>(row.carrier);
        subFn.m_nIntroPairs = static_cast<unsigned char>(row.intro);
        subFn.m_nRepeatPairs = static_cast<unsigned char>(row.repeat);
        Fill(subFn, row.table, row.indices);
        const CString raw = subFn.GetRawIrFnData(row.fnNum);
        EXPECT_EQ(Hex(raw), row.hex);
        // The data contains zero bytes, so its length must come from the string's own count and
        // not from a search for a terminator.
        EXPECT_EQ(raw.GetLength(), subFn.GetFnSize());
    }
}

TEST(SubFnObjTest, DeletedThroughTheRootClass)
{
    // Deleting through the base pointer is defined only while CObject has a virtual destructor.
    CObject* object = new CIrSubFnObj;
    EXPECT_NE(dynamic_cast<CIrSubFnObj*>(object), nullptr);
    delete object;
}

struct Band {
    int low, high, code;
    // The defaulted comparison covers all three numbers and lets whole vectors be compared, order
    // included.
    bool operator==(const Band&) const = default;
};

std::vector<Band> Bands(const CCustomFreqs& freqs)
{
    std::vector<Band> bands;
    POSITION pos = freqs.GetHeadPosition();
    while (pos) {
        // GetNext returns the current entry and moves pos on, and pos becomes null after the last.
        // The cast is unchecked, so the list may hold nothing but CCustomFreq objects.
        const auto* band = static_cast<const CCustomFreq*>(freqs.GetNext(pos));
        bands.push_back({band->m_nLowHz, band->m_nHighHz, band->m_nCode});
    }
    return bands;
}

TEST(CustomFreqsTest, LoadsTheBandsInOrderSkippingMalformedOnes)
{
    static const struct {
        const char* name;
        const char* section;
        int result;
        std::vector<Band> bands;
    } kRows[] = {
        {"no section", "", 0, {}},
        {"two bands", "Band1=30000,31000,200\nBand2=55000,57000,72\n", 1, {{30000, 31000, 200}, {55000, 57000, 72}}},
        {"blanks allowed", "Band1= 30000 , 31000 ,200 \n", 1, {{30000, 31000, 200}}},
        {"malformed skipped",
         "Band1=30000,31000\nBand2=1,2,3,4\nBand3=a,b,c\nBand4=40000,41000,150\nBand5=\n",
         1,
         {{40000, 41000, 150}}},
        {"stops at the first missing number", "Band1=1,2,3\nBand3=4,5,6\n", 1, {{1, 2, 3}}},
        {"none well formed", "Band1=x\n", 0, {}},
        // Too large for an int: skipped, not cut down to some other band.
        {"out of range skipped", "Band1=99999999999,31000,200\nBand2=1,4294967336,3\nBand3=7,8,9\n", 1, {{7, 8, 9}}},
        {"signed and extreme values", "Band1=-2147483648,2147483647,+5\n", 1, {{-2147483647 - 1, 2147483647, 5}}},
        {"counting starts at 1", "Band0=1,2,3\n", 0, {}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CTempProfile profile;
        // The Band1 under [IR Learner] is a decoy: a load that ignored sections would pick up
        // 9,9,9.
        profile.Write(std::string("[IR Learner]\nBand1=9,9,9\n[Custom Frequencies]\n") + row.section);
        CCustomFreqs freqs;
        freqs.AddTail(new CCustomFreq(1, 1, 1)); // replaced by the load
        // The result is 1 when at least one band was loaded, otherwise 0. Even with 0 the list
        // must end up empty, so the band added above is dropped in either case.
        EXPECT_EQ(freqs.LoadCustomFreqs(), row.result);
        EXPECT_EQ(Bands(freqs), row.bands);
    }
}

} // namespace
