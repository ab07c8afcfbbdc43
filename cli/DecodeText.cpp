#include "cli/DecodeText.h"

#include <algorithm>

#include "cli/DecodeInferred.h"
#include "ircode/formats/MatchText.h"

using namespace ircode;

void AppendDecodeText(std::string& text, const CIrSignal& signal, const std::vector<CProtocolFit>& fits, bool json)
{
    const size_t listed = std::min(fits.size(), kMaxFitsListed), more = fits.size() - listed;
    if (json) {
        AppendDecodedJson(text, {fits.begin(), fits.begin() + std::ptrdiff_t(listed)});
        if (more) text += ", \"more\": " + std::to_string(more);
        if (fits.empty()) AppendInferred(text, signal, true);
        return;
    }
    for (size_t i = 0; i < listed; ++i) {
        if (i) text += "; ";
        AppendMatchText(text, fits[i]);
    }
    if (more) text += "; and " + std::to_string(more) + " more";
    if (fits.empty()) {
        text += "no protocol fits";
        AppendInferred(text, signal, false); // its structure, read from the signal itself
    }
}
