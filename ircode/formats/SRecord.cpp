/*
 * Reads one S-record line into a CSRecord and stops at the first fault. The order of the checks
 * matters: the count must be readable before the length can be compared, and the length must fit
 * before the digits are taken in pairs. Bytes are stored and summed in one pass, then the
 * checksum, the type and the room for the address are judged. A faulty record keeps the fields
 * read up to that point.
 */
#include "ircode/formats/SRecord.h"

#include <cctype>

namespace ircode {

namespace {

// Takes both cases and returns -1 for anything else, which callers test before using the value.
int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Address bytes by record type; 0: no such type.
int AddressBytes(char type)
{
    // Indexed by the type digit: S1 has 2 address bytes, S3 has 4.
    static constexpr int kBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    return type >= '0' && type <= '9' ? kBytes[type - '0'] : 0;
}

CSRecord Fault(CSRecord record, ESRecordFault fault, std::string why)
{
    record.eFault = fault;
    record.strWhy = std::move(why);
    return record;
}

} // namespace

CSRecord ReadSRecord(std::string_view line)
{
    CSRecord record;
    if (line.size() >= 4 && line[0] == 'S') record.chType = line[1];
    if (line.size() < 4 || line[0] != 'S' || !std::isdigit(static_cast<unsigned char>(line[1])))
        return Fault(record, ESRecordFault::NotARecord, "not an S-record (S0 to S9, then the byte count)");
    if (HexValue(line[2]) < 0 || HexValue(line[3]) < 0)
        return Fault(record, ESRecordFault::CountNotHex, "the byte count is not two upper-case hex digits");
    // A lower-case count is not a fault here; it is only flagged for the caller.
    record.bCountLowerCase =
        std::islower(static_cast<unsigned char>(line[2])) || std::islower(static_cast<unsigned char>(line[3]));
    const size_t count = static_cast<size_t>(HexValue(line[2]) * 16 + HexValue(line[3]));
    // The count covers address, data and checksum but not itself: a count of 03 needs a line of 4
    // + 6 = 10 characters.
    if (line.size() != 4 + 2 * count)
        return Fault(record, ESRecordFault::LengthDiffers,
                     "the byte count says " + std::to_string(count) + " bytes, the line holds " +
                         std::to_string((line.size() - 4) / 2));
    record.bytes.push_back(static_cast<std::uint8_t>(count));
    // The count byte is part of the sum. For S9030000FC it is 03 + 00 + 00 + FC = FF, which
    // matches.
    unsigned sum = static_cast<unsigned>(count);
    for (size_t i = 4; i < line.size(); i += 2) {
        const int high = HexValue(line[i]), low = HexValue(line[i + 1]);
        if (high < 0 || low < 0)
            return Fault(record, ESRecordFault::NotHex, "'" + std::string(line.substr(i, 2)) + "' is not a hex byte");
        record.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        sum += static_cast<unsigned>(high * 16 + low);
    }
    if ((sum & 0xFF) != 0xFF) return Fault(record, ESRecordFault::Checksum, "its checksum does not match");
    record.nAddressBytes = AddressBytes(record.chType);
    if (record.nAddressBytes == 0) return Fault(record, ESRecordFault::NoSuchType, "S4 is no record type");
    // An S1 record needs at least 3 bytes; with fewer, the data range of the record would end
    // before it starts.
    if (static_cast<int>(count) < record.nAddressBytes + 1)
        return Fault(record, ESRecordFault::ShorterThanAddress,
                     "S" + std::string(1, record.chType) + " needs " + std::to_string(record.nAddressBytes + 1) +
                         " bytes for its address and checksum");
    return record;
}

} // namespace ircode
