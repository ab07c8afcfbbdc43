// A protocol's rows for another file's way of naming a code (the protocol
// file's '@ir' and '@ir-encode' facts), worked out from parameters and
// back. The rows are data of the protocol file; nothing here knows a format.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ircode/protocols/ProtocolEntry.h"

namespace ircode {

struct CNamedCode {
    std::string_view strName; // points into the entry's row
    std::uint32_t nAddress = 0;
    std::uint32_t nCommand = 0;
};

// The first '@ir' row whose condition holds on the values (every name the
// protocol has, defaults included); false when none does.
bool CodeNameOf(const CProtocolEntry& entry, const CIrpEnv& env, CNamedCode& code);
// Whether any entry has an '@ir-encode' row of that name.
bool HasCodeEncodeRow(const CProtocolTable& table, const std::string& name);
// An entry's name, address and command as a protocol and its parameters;
// false with the reason (a value out of the row's range, no such name).
bool ParametersOfCode(const CProtocolTable& table, const std::string& name, std::uint32_t address,
                      std::uint32_t command, std::string& protocol, std::map<std::string, long long>& parameters,
                      std::string& error);

} // namespace ircode
