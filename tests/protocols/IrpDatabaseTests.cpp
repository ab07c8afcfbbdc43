// The published IRP protocol database through the parser and the renderer:
// every definition loads and renders (none has to be refused: what cannot
// be sent is refused when loaded, as the parser's tests show).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ircode/protocols/Irp.h"
#include "ircode/protocols/IrpRender.h"

using namespace ircode;

namespace {

struct CDatabaseRow {
    std::string strName;
    std::string strIrp;
    bool bDecodable = true;
};

std::vector<CDatabaseRow> ReadDatabase()
{
    std::ifstream in(IRLEARNER_SOURCE_DIR "/../shared/protocols/irp-database.tsv");
    std::vector<CDatabaseRow> rows;
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CDatabaseRow row;
        std::string alternatives, preferred, decodable;
        std::getline(fields, row.strName, '\t');
        std::getline(fields, row.strIrp, '\t');
        std::getline(fields, alternatives, '\t');
        std::getline(fields, preferred, '\t');
        std::getline(fields, decodable, '\t');
        row.bDecodable = decodable == "yes";
        rows.push_back(std::move(row));
    }
    return rows;
}

// Marked in the database as not meant for decoding; they are still sent.
struct CNotDecodable {
    const char* name;
    const char* why;
};
constexpr CNotDecodable kNotDecodable[] = {
    {"Fujitsu_Aircon_old", "an air conditioner's whole state in one frame"},
    {"NEC-Shirriff", "no parameter ranges: data:length of any width"},
    {"RTI_Relay_alt", "D is a definition of N, sent in two bitfields"},
    {"Zenith", "the width of F is the parameter D"},
};

// Three codes per protocol, in range and the same every run: every
// parameter at its least, at its most, and at a point between; defaults
// worked out as encode does. A parameter without a range takes 8, 16, 24
// (NEC-Shirriff's data:length, a width among them).
bool ValuesFor(const CIrpProtocol& protocol, int code, CIrpEnv& env)
{
    for (const CIrpParameter& parameter : protocol.parameters) {
        if (parameter.bHasDefault) continue;
        long long value = 8LL * (code + 1);
        if (parameter.bRanged) {
            const long long span = parameter.nMax - parameter.nMin;
            value = code == 0 ? parameter.nMin : code == 1 ? parameter.nMax : parameter.nMin + span / 5 * 2 + 1;
            value = std::min(value, parameter.nMax);
        }
        env.Set(parameter.nName, value);
    }
    for (const CIrpParameter& parameter : protocol.parameters) {
        if (!parameter.bHasDefault) continue;
        long long value = 0;
        if (!EvaluateIrp(protocol, parameter.defaultValue, env, value)) return false;
        env.Set(parameter.nName, value);
    }
    return true;
}

TEST(IrpDatabase, EveryProtocolLoadsAndRendersThreeCodes)
{
    const std::vector<CDatabaseRow> rows = ReadDatabase();
    if (rows.empty()) GTEST_SKIP() << "no protocol database at " IRLEARNER_SOURCE_DIR "/../shared/protocols";
    ASSERT_EQ(rows.size(), 219u) << "the database beside the tree is missing or changed";
    size_t notDecodable = 0;
    for (const CDatabaseRow& row : rows) {
        SCOPED_TRACE(row.strName + " = " + row.strIrp);
        notDecodable += row.bDecodable ? 0 : 1;
        if (!row.bDecodable) {
            EXPECT_TRUE(std::any_of(std::begin(kNotDecodable), std::end(kNotDecodable),
                                    [&](const CNotDecodable& known) { return row.strName == known.name; }));
        }
        CIrpProtocol protocol;
        std::string error;
        int column = -1;
        const bool loaded = ParseIrp(row.strIrp, protocol, error, column);
        ASSERT_TRUE(loaded) << error << " at " << column << ": " << row.strIrp.substr(size_t(std::max(0, column)));
        for (int code = 0; code < 3; ++code) {
            SCOPED_TRACE(code);
            CIrpEnv env;
            ASSERT_TRUE(ValuesFor(protocol, code, env));
            CIrpRendered rendered;
            ASSERT_TRUE(RenderIrp(protocol, env, rendered, error)) << error;
            EXPECT_FALSE(rendered.intro.empty() && rendered.repeat.empty() && rendered.ending.empty());
            for (const std::vector<int>* part : {&rendered.intro, &rendered.repeat, &rendered.ending})
                EXPECT_TRUE(std::all_of(part->begin(), part->end(), [](int us) { return us > 0; }));
        }
    }
    EXPECT_EQ(notDecodable, std::size(kNotDecodable));
}

} // namespace
