#include "cli/core/TextReport.h"

#include <cstdio>
#include <vector>

using namespace ircode;

namespace {

constexpr size_t kLineWidth = 78;

// "label: N pairs" and the pairs as mark/space in microseconds, wrapped.
void AppendPairs(std::string& text, const char* label, const std::vector<long>& us, int first, int count)
{
    char head[64];
    std::snprintf(head, sizeof head, "%-13s %d pair%s%s", label, count, count == 1 ? "" : "s",
                  count ? " (mark/space us):" : "");
    text += head;
    std::string line;
    for (int i = first; i < first + count; ++i) {
        char pair[32];
        std::snprintf(pair, sizeof pair, " %ld/%ld", us[2 * static_cast<size_t>(i)],
                      us[2 * static_cast<size_t>(i) + 1]);
        if (line.size() + std::string(pair).size() > kLineWidth - 2) {
            text += "\n " + line;
            line.clear();
        }
        line += pair;
    }
    if (!line.empty()) text += "\n " + line;
    text += "\n";
}

} // namespace

std::string FormatTextReport(const CLearnedCode& code, const std::string& pronto)
{
    std::string text = "carrier:      " + DescribeCarrier(code.nCarrierCode) + "\n";
    int intro, repeat;
    SplitPairs(code, intro, repeat);
    const std::vector<long> us = DurationsUs(code);
    AppendPairs(text, "intro:", us, 0, intro);
    AppendPairs(text, "repeat:", us, intro, repeat);
    char line[96];
    std::snprintf(line, sizeof line, "timing table: %zu value%s\n   index   periods          us\n",
                  code.timingTable.size(), code.timingTable.size() == 1 ? "" : "s");
    text += line;
    const double period = PeriodUs(code.nCarrierCode);
    for (size_t i = 0; i < code.timingTable.size(); ++i) {
        std::snprintf(line, sizeof line, "   %5zu   %7u   %9.1f\n", i, code.timingTable[i],
                      code.timingTable[i] * period);
        text += line;
    }
    text += "pronto:\n" + pronto + "\n";
    return text;
}
