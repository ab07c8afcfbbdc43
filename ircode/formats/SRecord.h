// One S-record line read: its type, its bytes and the first thing wrong with
// it, for the command's check of a firmware file before it is sent and the
// device model's loader. The driver's own check of the file is its own
// (firmware/FirmwareFileCheck.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ircode {

enum class ESRecordFault {
    None,
    NotARecord,         // no 'S', a type digit and a byte count
    CountNotHex,        // the byte count is no two hex digits
    LengthDiffers,      // the line holds more or fewer bytes than it counts
    NotHex,             // a byte that is no two hex digits
    Checksum,           // the bytes do not sum to 0xFF
    NoSuchType,         // S4: no record has that type
    ShorterThanAddress, // fewer bytes than the type's address and checksum
};

struct CSRecord {
    char chType = 0;                 // '0' to '9' (set once the line starts "S" and a character)
    std::vector<std::uint8_t> bytes; // the count, the address, the data, the checksum
    int nAddressBytes = 0;           // 2, 3 or 4 by type; 0 for S4
    bool bCountLowerCase = false;    // the learner reads the count in upper case only
    ESRecordFault eFault = ESRecordFault::None;
    std::string strWhy; // the fault as a person reads it; empty without one

    bool IsEnd() const { return chType == '7' || chType == '8' || chType == '9'; }
    // The data bytes, between the address and the checksum.
    size_t DataFrom() const { return 1 + static_cast<size_t>(nAddressBytes); }
    size_t DataTo() const { return bytes.empty() ? 0 : bytes.size() - 1; }
};

// The line without its line end; the checks run in the order of the faults
// above and stop at the first.
CSRecord ReadSRecord(std::string_view line);

} // namespace ircode
