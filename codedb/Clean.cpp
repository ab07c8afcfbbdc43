// Finding the raw entries that decode exactly, and the rewrite.
#include "codedb/Clean.h"

#include <set>

#include "codedb/CodeKey.h"
#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"

using namespace ircode;

namespace {

// The raw signal's parsed entry, where one protocol explains all of it and
// that entry's own signal decodes to the same.
bool ExactEntry(const CIrSignal& signal, const CProtocolSet& protocols, CParsedEntry& entry)
{
    std::vector<CProtocolFit> fits;
    protocols.DecodeFits(signal, fits);
    if (fits.empty()) return false;
    const CProtocolFit& fit = fits.front();
    CIrSignal rest;
    if (fit.bPartial || fit.flipperProtocol.empty() || protocols.RestAfter(signal, fit, rest)) return false;
    const std::string protocol(fit.flipperProtocol);
    CIrSignal rebuilt;
    std::string error;
    if (!protocols.EncodeFlipper(protocol, fit.nFlipperAddress, fit.nFlipperCommand, rebuilt, error)) return false;
    CCodeKeyMaker maker(protocols);
    CCodeKey original, again;
    if (!maker.OfSignal(signal, original) || !maker.OfSignal(rebuilt, again) || original.strText != again.strText)
        return false;
    entry = CParsedEntry{protocol, FlipperBytes(fit.nFlipperAddress), FlipperBytes(fit.nFlipperCommand)};
    return true;
}

} // namespace

bool CleanIrText(std::string_view text, const CProtocolSet& protocols, CCleanResult& result, std::string& error)
{
    result = CCleanResult{};
    const CFormatRow& flipper = *FindFormat("flipper");
    CRemote remote;
    if (!ReadFormat(flipper, text, remote, error)) return false;
    CCodeKeyMaker maker(protocols);
    std::set<std::string> codes;
    for (CRemoteKey& key : remote.keys) {
        CCodeKey code;
        std::string why;
        if (key.parsed
                ? maker.OfFlipper(key.parsed->strProtocol, key.parsed->strAddress, key.parsed->strCommand, code, why)
                : maker.OfSignal(key.Signal(), code))
            codes.insert(code.strText);
        CParsedEntry entry;
        if (key.parsed || !ExactEntry(key.Signal(), protocols, entry)) continue;
        result.entries.push_back(
            CCleanedEntry{key.Name(), entry.strProtocol + " " + entry.strAddress + " " + entry.strCommand});
        key.parsed = entry;
        key.strRawText.clear();
        key.named.signal = CIrSignal{};
    }
    result.bHasCodes = !codes.empty();
    result.nCodeset = HashBytes("");
    for (const std::string& code : codes) result.nCodeset = HashBytes(code, HashBytes("\n", result.nCodeset));
    if (result.entries.empty()) return true;
    CWriteOptions options;
    options.pProtocols = &protocols;
    CFormatNotes notes;
    return flipper.pfnWrite(remote, options, result.strText, notes, error);
}
