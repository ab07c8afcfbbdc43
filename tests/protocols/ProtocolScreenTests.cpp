// The screen that picks a signal's candidate protocols leaves out only
// protocols that cannot fit: held to decoding with every protocol of the
// shipped file, over signals of every one of them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ircode/protocols/IrpDecode.h"
#include "ircode/protocols/ProtocolEntry.h"
#include "ircode/protocols/ProtocolFile.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

CProtocolScreen::CEntries ShippedEntries()
{
    std::ifstream in(ShippedProtocolPath());
    std::stringstream text;
    text << in.rdbuf();
    std::vector<CProtocolLine> lines;
    std::string error;
    EXPECT_TRUE(SplitProtocolText(text.str(), "shipped", lines, error)) << error;
    CProtocolScreen::CEntries entries;
    for (const CProtocolLine& line : lines) {
        auto entry = std::make_shared<CProtocolEntry>();
        int column = 0;
        const CProtocolFact* bad = nullptr;
        if (!ParseIrp(line.strIrp, entry->irp, error, column) ||
            !ReadProtocolMeta(line.facts, entry->irp, entry->meta, error, bad))
            continue;
        entry->strName = line.strName;
        entry->compiled = CompileIrp(entry->irp);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// What a receiver may make of a code: as sent, jittered, cut short, and
// from the repeated frame on (its leader missed).
std::vector<CIrSignal> Variants(const CIrSignal& clean, unsigned seed)
{
    std::vector<CIrSignal> out{clean};
    CIrSignal jittered = clean;
    for (auto* part : {&jittered.introUs, &jittered.repeatUs})
        for (int& us : *part) {
            seed = seed * 1103515245u + 12345u;
            us = static_cast<int>(us * (0.85 + 0.3 * ((seed >> 8) % 1001) / 1000.0));
        }
    out.push_back(jittered);
    CIrSignal cut = clean;
    if (cut.introUs.size() > 4) cut.introUs.resize(cut.introUs.size() / 2 * 2 - 2);
    out.push_back(cut);
    if (clean.HasRepeat()) {
        CIrSignal repeatOnly = clean;
        repeatOnly.introUs.clear();
        out.push_back(repeatOnly);
    }
    return out;
}

TEST(ProtocolScreenTest, LeavesOutOnlyProtocolsThatDoNotFit)
{
    const CProtocolScreen::CEntries entries = ShippedEntries();
    ASSERT_GT(entries.size(), 200u);
    CProtocolScreen screen;
    screen.Build(entries);
    CIrpInput input;
    CIrpDecoder decoder;
    CIrpDecoded decoded;
    std::vector<std::uint32_t> candidates, stamps;
    std::vector<std::uint64_t> passed;
    std::uint32_t stamp = 0;
    int signals = 0, fits = 0;
    for (const auto& source : entries) {
        if (source->meta.bNotDecodable) continue;
        // A code with every parameter without a default a third into its range.
        std::map<std::string, long long> values;
        for (const CIrpParameter& parameter : source->irp.parameters)
            if (!parameter.bHasDefault)
                values[source->irp.names[size_t(parameter.nName)]] =
                    parameter.nMin + (parameter.nMax - parameter.nMin) / 3;
        CIrSignal clean;
        std::string error;
        if (!CProtocolSet::Shipped().Encode(source->strName, values, clean, error)) continue;
        for (const CIrSignal& signal : Variants(clean, unsigned(signals))) {
            SCOPED_TRACE(source->strName + ", variant " + std::to_string(signals));
            ++signals;
            PrepareIrpInput(signal, input);
            screen.Candidates(input, candidates, passed, stamps, stamp);
            size_t next = 0;
            decoder.Begin(input);
            for (std::uint32_t e = 0; e < entries.size(); ++e) {
                const bool picked = next < candidates.size() && candidates[next] == e;
                next += picked;
                const CProtocolEntry& entry = *entries[e];
                if (entry.meta.bNotDecodable) continue;
                const bool fit = decoder.Decode(entry.irp, entry.compiled, decoded);
                fits += fit;
                EXPECT_TRUE(picked || !fit) << entry.strName << " fits but was screened out";
                // The starts the screen passed are those the match would have tried.
                CIrpDecoded masked;
                if (!picked) continue;
                EXPECT_EQ(decoder.Decode(entry.irp, entry.compiled, masked, &passed[e]), fit)
                    << entry.strName << ": the screen's starts change the answer";
                if (fit) {
                    EXPECT_EQ(masked.nStart, decoded.nStart) << entry.strName;
                }
            }
            EXPECT_EQ(next, candidates.size()) << "candidates out of order";
        }
    }
    // The signals exercise the screen: most protocols with defaults encode.
    EXPECT_GT(signals, 300);
    EXPECT_GT(fits, signals);
}

} // namespace
