// The protocol set's table: one parsed, compiled protocol with its facts per
// entry, found by name or other name, and which entries each is preferred
// over. Shared by the set, the ranking of fits and the code-name rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ircode/protocols/IrpDecode.h"
#include "ircode/protocols/ProtocolMeta.h"
#include "ircode/protocols/ProtocolScreen.h"

namespace ircode {

struct CProtocolEntry {
    std::string strName;
    std::string strIrp;
    std::string strFile; // the protocol file it was read from
    CIrpProtocol irp;
    CIrpCompiled compiled;
    CProtocolMeta meta;
    bool bHasToggle = false;
    int nMinFrames = 1;
    std::vector<size_t> parametersByName; // indices into irp.parameters, in the order of their names
    // Parameters sent only in the ending, which the decoder does not read:
    // a fit leaves them out and says it explains a part (F12x's E, Epson's F1).
    std::vector<bool> endingOnly; // per parameter
};

// Works out entry.endingOnly from the protocol and its shape.
void MarkEndingOnly(CProtocolEntry& entry);

// An entry preferred over another, by their places in the table.
struct CEntryPreference {
    size_t nOver;
    const CProtocolPreference* pRule;
};

class CProtocolTable {
public:
    std::vector<std::shared_ptr<const CProtocolEntry>> entries;
    std::vector<std::vector<CEntryPreference>> preferences; // per entry; see Link
    std::vector<std::string> notLoaded;                     // the shipped file's definitions refused, with why
    CProtocolScreen screen;                                 // which entries a signal can fit; see Link
    std::uint64_t nSerial = 0;                              // set by Link, never reused: what kept fits key on

    // By name, else by another name; nullptr when neither.
    const CProtocolEntry* Find(const std::string& name) const;
    // The same, ignoring case where exactly one protocol answers; ambiguous
    // lists the candidates when more than one does.
    const CProtocolEntry* FindLoose(const std::string& name, std::string& ambiguous) const;
    // Works out the preferences and the screen after entries changed.
    void Link();
};

} // namespace ircode
