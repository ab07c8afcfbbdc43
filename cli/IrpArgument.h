// An IRP given on the command line (encode --irp, protocols add): parsed,
// refused with the column where it does not parse or leaves a value
// unbound, and added to a copy of the command's protocols under a name.
#pragma once

#include <set>
#include <string>

#include "ircode/protocols/Protocols.h"

// The name encode --irp gives the protocol it renders.
constexpr const char* kIrpArgumentName = "irp";

// given: the parameters the command line gives values; requireDefaults:
// every other parameter needs a default (encode), else only a range
// (protocols add, whose values encode NAME gives later). error reads
// "column N: ...", 1-based.
bool CheckIrpArgument(const std::string& irp, const std::set<std::string>& given, bool requireDefaults,
                      std::string& error);
// The command's protocols and the IRP as name.
bool ProtocolsWithIrp(const std::string& name, const std::string& irp, ircode::CProtocolSet& set, std::string& error);
