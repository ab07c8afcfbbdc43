// How the decoder names codes: five codes of each protocol of a reference
// protocol file (default: the shipped one), rendered with deterministic
// parameters and decoded with the shipped set, counted as named right first,
// the same signal under another name, a different signal (wrong) or nothing.
// Not a Google Benchmark: one pass, a table and the wrong cases.
//   bench_protocol_names [--reference FILE] [--codes N] [--list]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "ircode/protocols/ProtocolFile.h"
#include "tests/support/DecodeNaming.h"

using namespace ircode;

int main(int argc, char** argv)
{
    std::string referencePath;
    int codes = 5;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reference") && i + 1 < argc)
            referencePath = argv[++i];
        else if (!std::strcmp(argv[i], "--codes") && i + 1 < argc)
            codes = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--list"))
            list = true;
    }
    const CProtocolSet& decoder = CProtocolSet::Shipped();
    CProtocolSet reference = decoder;
    std::vector<std::string> names;
    if (!referencePath.empty()) {
        std::string error;
        if (!reference.AddFile(referencePath, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        CProtocolSet only;
        std::ifstream in(referencePath);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<CProtocolLine> lines;
        SplitProtocolText(text.str(), referencePath, lines, error);
        for (const CProtocolLine& line : lines) names.push_back(line.strName);
    }
    const CNamingCounts counts = MeasureNaming(reference, decoder, codes, names);
    std::printf("%d codes of %d protocols: right first %d, same signal under another name %d, "
                "a part said to be a part %d, wrong first %d, nothing %d\n",
                counts.nCodes, counts.nProtocols, counts.nRight, counts.nSameSignal, counts.nPartial, counts.nWrong,
                counts.nNothing);
    std::map<std::string, int> wrongAs;
    for (const CNamingCase& one : counts.cases) {
        if (one.eNaming == ENaming::Wrong)
            ++wrongAs[one.strProtocol + " as " + one.strFirst.substr(0, one.strFirst.find(' '))];
        if (!list || one.eNaming == ENaming::Right) continue;
        std::string given;
        for (const auto& [name, value] : one.parameters) given += " " + name + "=" + std::to_string(value);
        const char* kind = one.eNaming == ENaming::Wrong        ? "wrong"
                           : one.eNaming == ENaming::SameSignal ? "same"
                           : one.eNaming == ENaming::Partial    ? "part"
                                                                : "none";
        std::printf("%-6s %s%s -> %s\n", kind, one.strProtocol.c_str(), given.c_str(), one.strFirst.c_str());
    }
    for (const auto& [what, n] : wrongAs) std::printf("wrong: %s (%d)\n", what.c_str(), n);
    return 0;
}
