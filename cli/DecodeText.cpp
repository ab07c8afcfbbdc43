#include "cli/DecodeText.h"

#include <algorithm>

#include "ircode/formats/MatchText.h"

void AppendDecodeText(std::string& text, const CIrSignal& signal, const std::vector<CProtocolFit>& fits, bool json)
{
    (void)signal; // what no protocol names is read from the signal itself
    const size_t listed = std::min(fits.size(), kMaxFitsListed), more = fits.size() - listed;
    if (json) {
        AppendDecodedJson(text, {fits.begin(), fits.begin() + std::ptrdiff_t(listed)});
        if (more) text += ", \"more\": " + std::to_string(more);
        return;
    }
    for (size_t i = 0; i < listed; ++i) {
        if (i) text += "; ";
        AppendMatchText(text, fits[i]);
    }
    if (more) text += "; and " + std::to_string(more) + " more";
    if (fits.empty()) text += "no protocol fits";
}
