// docs/protocols.md lists every shipped protocol with the IRP it is shipped
// with and where it comes from, so the list cannot drift from the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ircode/protocols/Protocols.h"

namespace {

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

TEST(ProtocolListDoc, NamesEveryShippedProtocolWithItsIrpAndSource)
{
    std::ifstream in(IRLEARNER_SOURCE_DIR "/docs/protocols.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const ircode::CProtocolSet& set = ircode::CProtocolSet::Shipped();
    ASSERT_GT(set.Names().size(), 200u);
    for (const std::string& name : set.Names()) {
        SCOPED_TRACE(name);
        const std::string row =
            "| `" + Escaped(name) + "` | " + set.Source(name) + " | `" + Escaped(set.Irp(name)) + "` |\n";
        EXPECT_NE(doc.find(row), std::string::npos) << "docs/protocols.md lacks or differs from:\n" << row;
    }
}

} // namespace
