// The format table: content alone picks the reader, a refusal names its
// line or field, and the native JSON remote keeps every key as it was.
#include <gtest/gtest.h>

#include "ircode/formats/Format.h"
#include "ircode/formats/Json.h"
#include "tests/formats/FormatFixtures.h"

using namespace ircode;

namespace {

TEST(FormatTable, ContentPicksTheReaderWhateverTheName)
{
    struct Row {
        const char* name;
        std::string text;
        const char* path;
        const char* format;
    };
    const Row rows[] = {
        {"learn's JSON", LearnJsonText(), "code.hex", "json"},
        {"a JSON remote", "{\"remote\": \"tv\", \"keys\": []}", "", "json"},
        {"Pronto words", "0000 006D 0000 0001 0155 0E47\n", "code.json", "pronto"},
        {"Pronto named codes", "# power\n0000 006D 0000 0001 0155 0E47\n# mute\n0100 0064 0001 0000 0174 00BA\n", "",
         "pronto"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRemote remote;
        CReadChoice choice;
        std::string error;
        ASSERT_TRUE(ReadAnyFormat(row.text, row.path, remote, choice, error)) << error;
        EXPECT_STREQ(choice.pFormat->pszName, row.format);
        EXPECT_FALSE(choice.strWhy.empty());
    }
}

TEST(FormatTable, AByteOrderMarkBeforeTheContentIsNoPartOfIt)
{
    // As a Windows editor saves a file: every format reads it as without.
    const CRemote remote = MixedRemote();
    for (const CFormatRow* row : FormatTable()) {
        if (!row->pfnWrite) continue;
        SCOPED_TRACE(row->pszName);
        std::string text, error;
        CFormatNotes notes;
        if (!row->pfnWrite(remote, {}, text, notes, error)) continue; // a key the format cannot hold
        CRemote plain, marked;
        CReadChoice plainChoice, markedChoice;
        ASSERT_TRUE(ReadAnyFormat(text, "", plain, plainChoice, error)) << error;
        ASSERT_TRUE(ReadAnyFormat("\xEF\xBB\xBF" + text, "", marked, markedChoice, error)) << error;
        EXPECT_EQ(markedChoice.pFormat, plainChoice.pFormat);
        ASSERT_EQ(marked.KeyNames(), plain.KeyNames());
        for (size_t i = 0; i < plain.keys.size(); ++i) EXPECT_EQ(marked.keys[i].Signal(), plain.keys[i].Signal());
        ASSERT_TRUE(ReadFormat(*row, "\xEF\xBB\xBF" + text, marked, error)) << error;
    }
}

TEST(FormatTable, ARefusalNamesTheFieldOrLine)
{
    struct Row {
        const char* name;
        const char* text;
        const char* errorPart;
    };
    const Row rows[] = {
        {"JSON syntax", "{\n  \"remote\": \"tv\",\n  \"keys\": [\n}", "line 4"},
        {"index outside the table",
         "{\"carrier_code\": 105, \"intro_pairs\": 1, \"repeat_pairs\": 0, \"timing_table\": [20], "
         "\"index_sequence\": [0, 1]}",
         "\"index_sequence\": entry 2"},
        {"a carrier code out of range",
         "{\"carrier_code\": 300, \"intro_pairs\": 1, \"repeat_pairs\": 0, \"timing_table\": [20], "
         "\"index_sequence\": [0, 0]}",
         "\"carrier_code\": 300"},
        {"a key without a name", "{\"remote\": \"tv\", \"keys\": [{\"intro_us\": [500, 500]}]}", "keys[0] \"name\""},
        {"learn's failure", "{\n  \"status\": 108,\n  \"message\": \"User Abort\"\n}\n", "status 108 (User Abort)"},
        {"nesting", "{\"keys\": [[[[[[[[[[[[]]]]]]]]]]]]}", "nested deeper"},
        {"Pronto word", "# power\n0000 006D 0000 0001 0155 0E4X\n", "line 2: word 6"},
        {"no format", "hello\n", "no known format"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CRemote remote;
        CReadChoice choice;
        std::string error;
        EXPECT_FALSE(ReadAnyFormat(row.text, "", remote, choice, error));
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

TEST(FormatTable, LearnsJsonReadsAsItsLearnedCode)
{
    CRemote remote;
    std::string error;
    ASSERT_TRUE(ReadFormat(*FindFormat("json"), LearnJsonText(), remote, error)) << error;
    ASSERT_EQ(remote.keys.size(), 1u);
    EXPECT_EQ(remote.strName, kDefaultRemoteName);
    EXPECT_EQ(remote.keys[0].Name(), kDefaultKeyName);
    ASSERT_TRUE(remote.keys[0].learned);
    EXPECT_EQ(remote.keys[0].learned->timingTable, SmallLearnedCode().timingTable);
    EXPECT_EQ(remote.keys[0].learned->indexSequence, SmallLearnedCode().indexSequence);
    EXPECT_EQ(remote.keys[0].nLearnStatus, 100);
}

TEST(FormatTable, TheJsonRemoteKeepsEveryKeyAsItWas)
{
    const CRemote remote = MixedRemote();
    std::string text, error;
    CFormatNotes notes;
    ASSERT_TRUE(FindFormat("json")->pfnWrite(remote, {}, text, notes, error)) << error;
    EXPECT_TRUE(notes.lines.empty());
    CRemote back;
    ASSERT_TRUE(ReadFormat(*FindFormat("json"), text, back, error)) << error << "\n" << text;
    ExpectSameRemote(back, remote);
    std::string again;
    ASSERT_TRUE(FindFormat("json")->pfnWrite(back, {}, again, notes, error));
    EXPECT_EQ(again, text);
}

// The Arduino export names each key in a // comment, which a compiler
// continues onto the next line when it ends in a backslash; a backslash
// anywhere else is only text.
TEST(FormatTable, TheArduinoExportRefusesANameThatWouldHideItsArray)
{
    struct tagRow {
        const char* name;
        const char* pszKey;
        bool bWritten;
    };
    static constexpr tagRow kRows[] = {
        {"a final backslash", "Power\\", false},
        {"a backslash inside", "A\\B", true},
        {"a plain name", "Mute", true},
    };
    for (const tagRow& row : kRows) {
        SCOPED_TRACE(row.name);
        CRemote remote;
        CRemoteKey key;
        key.named.strName = row.pszKey;
        key.named.signal.nCarrierHz = 38000;
        key.named.signal.introUs = {9000, 4500, 560, 40000};
        CRemoteKey other = key;
        other.named.strName = "Other";
        remote.keys = {key, other};
        std::string text, error;
        CFormatNotes notes;
        const bool written = FindFormat("irremote")->pfnWrite(remote, {}, text, notes, error);
        EXPECT_EQ(written, row.bWritten) << text;
        if (!written) {
            EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
            continue;
        }
        // Every line but the name lines is code, and each array follows its own name.
        const std::string nameLine = std::string("// ") + row.pszKey + "\n";
        const size_t at = text.find(nameLine);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.compare(at + nameLine.size(), 16, "uint16_t rawData"), 0) << text;
        CRemote back;
        ASSERT_TRUE(ReadFormat(*FindFormat("irremote"), text, back, error)) << error;
        EXPECT_EQ(back.KeyNames(), (std::vector<std::string>{row.pszKey, "Other"}));
    }
}

} // namespace
