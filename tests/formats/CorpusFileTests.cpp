// The shared corpus's entries written back into .ir files by their source
// file and key name: each file reads, writes back byte for byte and reads
// again to the same signals, names and order; a parsed entry's signal,
// built with the protocol's timing, decodes to the same protocol, address
// and command.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"
#include "tests/capture/CorpusCaptures.h"

using namespace ircode;

namespace {

struct CEntry {
    std::string strKey;
    std::string strLines; // the entry after its name line
};

// raw-signals.tsv / parsed-signals.tsv rows grouped into .ir files by source.
std::map<std::string, std::vector<CEntry>> CorpusFiles(const std::string& dir)
{
    std::map<std::string, std::vector<CEntry>> files;
    for (const char* table : {"raw-signals.tsv", "parsed-signals.tsv"}) {
        for (const std::vector<std::string>& f : CorpusRows(dir, table)) {
            if (f.size() < 5) continue;
            const size_t hash = f[1].find('#'), colon = f[1].find(':', hash);
            if (hash == std::string::npos || colon == std::string::npos) continue;
            CEntry entry{f[1].substr(colon + 1), ""};
            if (std::string(table) == "raw-signals.tsv")
                entry.strLines = "type: raw\nfrequency: " + f[2] + "\nduty_cycle: " + f[3] + "\ndata: " + f[4] + "\n";
            else
                entry.strLines = "type: parsed\nprotocol: " + f[2] + "\naddress: " + f[3] + "\ncommand: " + f[4] + "\n";
            files[f[1].substr(0, hash)].push_back(entry);
        }
    }
    return files;
}

TEST(CorpusFiles, IrFilesReadWriteBackAndReadAgainUnchanged)
{
    const auto files = CorpusFiles(CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"));
    if (files.empty()) GTEST_SKIP() << "no shared corpus beside the checkout";
    const CFormatRow& flipper = *FindFormat("flipper");
    const CProtocolSet& protocols = CProtocolSet::Shipped();
    int keys = 0, parsed = 0, decodedBack = 0;
    for (const auto& [name, entries] : files) {
        SCOPED_TRACE(name);
        std::string file = "Filetype: IR signals file\nVersion: 1\n";
        for (const CEntry& entry : entries) file += "# \nname: " + entry.strKey + "\n" + entry.strLines;
        CRemote remote;
        CReadChoice choice;
        std::string error;
        ASSERT_TRUE(ReadAnyFormat(file, name, remote, choice, error)) << error;
        ASSERT_EQ(choice.pFormat, &flipper);
        std::string written;
        CFormatNotes notes;
        ASSERT_TRUE(flipper.pfnWrite(remote, {}, written, notes, error)) << error;
        EXPECT_EQ(written, file);
        EXPECT_TRUE(notes.lines.empty());
        // Through our JSON remote and back the entries are the same (their
        // text as the .ir writer spells it: "0.33" becomes "0.330000").
        std::string json, again;
        CRemote viaJson, reread;
        ASSERT_TRUE(FindFormat("json")->pfnWrite(remote, {}, json, notes, error)) << error;
        ASSERT_TRUE(ReadFormat(*FindFormat("json"), json, viaJson, error)) << error;
        ASSERT_TRUE(flipper.pfnWrite(viaJson, {}, again, notes, error)) << error;
        ASSERT_TRUE(ReadFormat(flipper, again, reread, error)) << error;
        ASSERT_EQ(reread.KeyNames(), remote.KeyNames());
        for (size_t i = 0; i < remote.keys.size(); ++i) {
            EXPECT_EQ(reread.keys[i].named, remote.keys[i].named);
            EXPECT_EQ(reread.keys[i].parsed, remote.keys[i].parsed);
        }
        CRemote back;
        ASSERT_TRUE(ReadFormat(flipper, written, back, error)) << error;
        ASSERT_EQ(back.KeyNames(), remote.KeyNames());
        for (size_t i = 0; i < remote.keys.size(); ++i) {
            SCOPED_TRACE(remote.keys[i].Name());
            EXPECT_EQ(back.keys[i].named, remote.keys[i].named);
            EXPECT_EQ(back.keys[i].parsed, remote.keys[i].parsed);
            ++keys;
            if (!remote.keys[i].parsed) continue;
            ++parsed;
            CIrSignal signal;
            if (!SignalOfKey(remote.keys[i], protocols, signal, error)) continue; // a protocol we do not encode
            CRemoteKey built = remote.keys[i];
            built.named.signal = signal;
            const std::optional<CProtocolMatch> match = DecodeKey(built, protocols);
            ASSERT_TRUE(match) << "its own signal does not decode";
            std::uint32_t address = 0, command = 0;
            ASSERT_TRUE(ReadFlipperBytes(remote.keys[i].parsed->strAddress, address));
            ASSERT_TRUE(ReadFlipperBytes(remote.keys[i].parsed->strCommand, command));
            EXPECT_EQ(match->strFlipperProtocol, remote.keys[i].parsed->strProtocol);
            EXPECT_EQ(match->nFlipperAddress, address);
            EXPECT_EQ(match->nFlipperCommand, command);
            ++decodedBack;
        }
    }
    RecordProperty("keys", keys);
    RecordProperty("parsed", parsed);
    RecordProperty("parsed_built_and_decoded", decodedBack);
    EXPECT_GT(keys, 600);
}

} // namespace
