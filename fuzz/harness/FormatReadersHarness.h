// Arbitrary text given to a reader of the format table, the first byte
// picking the row: a reader refuses with a reason or gives keys within the
// stated limits; what a writer makes of that reads back with the same row,
// by content alone, to the same names in the same order, and writing that
// again gives the same text (write-read-write is a fixed point), at the
// latest from the second trip on: a declared loss may change how a code
// decodes once.
#pragma once

#include <cstdint>
#include <string>

#include "ircode/formats/Format.h"

namespace FormatReaders {

inline std::string KeysProblem(const ircode::CRemote& remote)
{
    if (remote.keys.size() > ircode::kMaxKeys) return "more keys than the limit";
    for (const ircode::CRemoteKey& key : remote.keys) {
        const ircode::CIrSignal& signal = key.Signal();
        if (signal.introUs.size() + signal.repeatUs.size() > 2 * ircode::kMaxDurations)
            return key.Name() + ": more durations than the limit";
        for (const std::vector<int>* part : {&signal.introUs, &signal.repeatUs})
            for (int us : *part)
                if (us <= 0 || us > ircode::kMaxDurationUs) return key.Name() + ": duration " + std::to_string(us);
        if (signal.nCarrierHz < 0 || signal.nCarrierHz > ircode::kMaxCarrierHz) return key.Name() + ": carrier";
        if (signal.dDutyCycle < 0 || signal.dDutyCycle >= 1) return key.Name() + ": duty";
        if (signal.IsEmpty() && !key.parsed) return key.Name() + ": a key with neither signal nor entry";
    }
    return {};
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return {};
    const auto rows = ircode::FormatTable();
    const ircode::CFormatRow& row = *rows[data[0] % rows.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string name = row.pszName;
    ircode::CRemote remote;
    std::string error;
    if (!ircode::ReadFormat(row, text, remote, error)) return error.empty() ? name + ": refused without a reason" : "";
    if (const std::string problem = KeysProblem(remote); !problem.empty()) return name + ": " + problem;
    if (!row.pfnWrite) return {};
    std::string written;
    ircode::CFormatNotes notes;
    if (!row.pfnWrite(remote, {}, written, notes, error))
        return error.empty() ? name + ": writing refused without a reason" : "";
    if (remote.keys.empty()) return {};
    ircode::CRemote back;
    ircode::CReadChoice choice;
    if (!ircode::ReadAnyFormat(written, "", back, choice, error))
        return name + ": cannot read its own output: " + error;
    if (choice.pFormat != &row) return name + ": its output is taken for " + choice.pFormat->pszName;
    if (back.KeyNames() != remote.KeyNames()) return name + ": names or order changed";
    std::string again;
    if (!row.pfnWrite(back, {}, again, notes, error)) return name + ": cannot write what it read back: " + error;
    if (again == written) return {};
    // A declared loss (a repeat split merged, say) may change how a code
    // decodes, and so the second text; from there on nothing may change.
    ircode::CRemote third;
    std::string fourth;
    if (!ircode::ReadFormat(row, again, third, error)) return name + ": cannot read its second output: " + error;
    if (third.KeyNames() != remote.KeyNames()) return name + ": names or order changed on the second trip";
    if (!row.pfnWrite(third, {}, fourth, notes, error)) return name + ": cannot write its second reading: " + error;
    if (fourth != again) return name + ": write-read-write changed the text twice";
    return {};
}

} // namespace FormatReaders
