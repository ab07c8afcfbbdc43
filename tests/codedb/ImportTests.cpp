// Importing trees made for the test: one button from four sources keyed
// alike, provenance by each collection's layout, bad files reported by path
// and line while the rest goes in, a re-import that reads only what changed,
// the schema's migration, and the shared corpus.
#include <gtest/gtest.h>

#include <unistd.h>

#include "codedb/CodeKey.h"
#include "codedb/Schema.h"
#include "ircode/formats/Format.h"
#include "tests/codedb/CodeTrees.h"

using namespace ircode;

namespace {

// Only the durations are returned, so that a caller can put the same signal into a .ir entry or a
// LIRC file. A repeats value of 2 gives the longer capture used for a held button.
std::vector<int> Encoded(const std::string& protocol, const std::map<std::string, long long>& parameters,
                         int repeats = 1)
{
    CIrSignal signal;
    std::string error;
    EXPECT_TRUE(CProtocolSet::Shipped().Encode(protocol, parameters, signal, error)) << error;
    return HeldDurations(signal, repeats);
}

// Every duration moved by up to +-7 %, the same way each run.
std::vector<int> Jittered(std::vector<int> durations)
{
    // A fixed seed keeps a failure repeatable. The multiplication wraps modulo 2^32, which is well
    // defined for unsigned numbers.
    unsigned seed = 12345;
    for (int& us : durations) {
        seed = seed * 1103515245u + 12345u;
        // The remainder runs from 0 to 14, so the percentage runs from -7 to 7. The subtraction
        // wraps for small remainders, and the cast to int brings back the negative number. With
        // remainder 0, 560 becomes 560 - 39 = 521, as the division cuts 39.2 to 39.
        us = us + us * static_cast<int>(seed % 15 - 7) / 100;
    }
    return durations;
}

// The text comes from the library's own LIRC writer instead of a fixed string. The importer is
// therefore tested on what the writer produces from a remote with a single key.
std::string LircFile(const std::string& name, const std::string& key, const std::vector<int>& durations)
{
    CRemote remote;
    remote.strName = name;
    CRemoteKey entry;
    entry.named.strName = key;
    entry.named.signal.nCarrierHz = 38000;
    entry.named.signal.introUs = durations;
    remote.keys.push_back(entry);
    CWriteOptions options;
    // Without this the writer could choose another form for a signal. The test needs raw timings,
    // so that the importer has to find the protocol by itself.
    options.bRawOnly = true;
    std::string text, error;
    CFormatNotes notes;
    EXPECT_TRUE(FindFormat("lirc")->pfnWrite(remote, options, text, notes, error)) << error;
    return text;
}

class CImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_db.Open(m_dir.File("codes.sqlite"), true, error)) << error;
    }
    std::string Tree(const std::string& relative = "") const { return m_dir.File("tree") + relative; }
    // The code's text is the form in which two sources are compared: equal text means one and the
    // same code. A key that is not in the database reads as "(none)".
    std::string CodeOf(const std::string& path, const std::string& key)
    {
        CStatement statement;
        std::string error;
        EXPECT_TRUE(statement.Prepare(m_db.Sql(),
                                      "SELECT c.text FROM signal s JOIN code c ON c.id = s.code JOIN file f"
                                      " ON f.id = s.file WHERE f.path = ? AND s.key = ?",
                                      error));
        // Path and key are bound, not pasted into the statement, so quotes and commas in key names
        // need no escaping. SQLite counts parameters from 1.
        statement.Bind(1, path);
        statement.Bind(2, key);
        return statement.Step() ? statement.Text(0) : "(none)";
    }

    // The folder comes before the database, so that it is destroyed after it.
    CTempDir m_dir;
    CCodeDatabase m_db;
};

TEST_F(CImportTest, OneButtonFromEverySourceIsKeyedAlikeWithItsProvenance)
{
    // NEC address 4, command 8, as a parsed entry, a jittered held capture,
    // a LIRC raw code, an irdb CSV line; and RC5 with either toggle.
    WriteTreeFile(Tree("/TVs/Acme/Acme_TV.ir"),
                  IrFile({{"Power", "NEC", "04 00 00 00", "08 00 00 00"}}) +
                      RawEntry("Power_raw", Jittered(Encoded("NEC1", {{"D", 4}, {"F", 8}}, 2))) +
                      RawEntry("Mute_t0", Encoded("RC5", {{"D", 5}, {"F", 12}, {"T", 0}})) +
                      RawEntry("Mute_t1", Encoded("RC5", {{"D", 5}, {"F", 12}, {"T", 1}})));
    WriteTreeFile(Tree("/remotes/acme/RC-1.lircd.conf"),
                  LircFile("ACME_RC1", "KEY_POWER", Encoded("NEC2", {{"D", 4}, {"F", 8}})));
    // The quoted name holds a comma, so splitting the line at every comma would give six fields
    // instead of five.
    WriteTreeFile(Tree("/codes/Acme/TV/4,-1.csv"), "functionname,protocol,device,subdevice,function\n"
                                                   "POWER,NEC1,4,-1,8\n"
                                                   "\"MUTE, SOUND\",RC5,5,-1,12\n");
    const CImportRunResult run = Import(m_db, Tree());
    ASSERT_TRUE(run.bOk) << run.strError;
    EXPECT_EQ(run.Messages(), "");
    // Files are counted here, not keys: three files went in, with seven keys between them.
    EXPECT_EQ(run.report.nAdded, 3);

    const std::string power = CodeOf("TVs/Acme/Acme_TV.ir", "Power");
    // rfind with position 0 tests for a prefix, and more text may follow it. Power is pinned to a
    // literal first because the rows below compare with it and not with a literal of their own.
    EXPECT_EQ(power.rfind("NEC1 D=4 F=8", 0), 0u) << power;
    struct CRow {
        const char* name;
        const char* path;
        const char* key;
        const char* sameAs; // "" for the NEC power code
    };
    // The NEC2 and toggle rows show which differences a code leaves out: the form of the repeat
    // and the RC5 toggle bit both change the signal, but not the button.
    static constexpr CRow kRows[] = {
        {"raw capture, jittered, held", "TVs/Acme/Acme_TV.ir", "Power_raw", ""},
        {"LIRC raw, NEC2's repeat form", "remotes/acme/RC-1.lircd.conf", "KEY_POWER", ""},
        {"irdb CSV line", "codes/Acme/TV/4,-1.csv", "POWER", ""},
        {"RC5 toggle 1 as toggle 0", "TVs/Acme/Acme_TV.ir", "Mute_t1", "Mute_t0"},
        {"irdb CSV RC5, quoted name", "codes/Acme/TV/4,-1.csv", "MUTE, SOUND", "Mute_t0"},
    };
    for (const CRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string expected = *row.sameAs ? CodeOf("TVs/Acme/Acme_TV.ir", row.sameAs) : power;
        EXPECT_EQ(CodeOf(row.path, row.key), expected);
    }

    struct CProvenance {
        const char* path;
        const char* kind;
        const char* brand;
        const char* type;
        const char* model;
    };
    // Each layout gives its fields from other places. For the LIRC file the brand is the folder,
    // the model is the remote's name inside the file (ACME_RC1, not RC-1), and the device type
    // stays empty. The other two take their model from the file name without its extension.
    static constexpr CProvenance kFiles[] = {
        {"TVs/Acme/Acme_TV.ir", "flipper", "Acme", "TVs", "Acme_TV"},
        {"remotes/acme/RC-1.lircd.conf", "lirc", "acme", "", "ACME_RC1"},
        {"codes/Acme/TV/4,-1.csv", "irdb-csv", "Acme", "TV", "4,-1"},
    };
    for (const CProvenance& row : kFiles) {
        SCOPED_TRACE(row.path);
        std::vector<CFileRecord> found;
        std::string error;
        ASSERT_TRUE(m_db.Search(row.path, found, error)) << error;
        // The full path has to match one file only, as the checks below read the first result.
        ASSERT_EQ(found.size(), 1u);
        // Import was given no collection name here, and the last folder of the imported path,
        // "tree", serves as one.
        EXPECT_EQ(found[0].strCollection, "tree");
        EXPECT_EQ(found[0].strKind, row.kind);
        EXPECT_EQ(found[0].strBrand, row.brand);
        EXPECT_EQ(found[0].strDeviceType, row.type);
        EXPECT_EQ(found[0].strModel, row.model);
    }
}

TEST_F(CImportTest, BadFilesAreReportedByPathAndLineAndTheRestGoesIn)
{
    const std::string good = IrFile({{"Power", "NEC", "04 00 00 00", "08 00 00 00"}});
    WriteTreeFile(Tree("/TVs/Good/good.ir"), good);
    WriteTreeFile(Tree("/TVs/Bad/json.ir"), "{\"keys\": []}\n");
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // It is 26 + 11 bytes for the two header lines and 3 for the bytes after them, 40 in all.
    WriteTreeFile(Tree("/TVs/Bad/binary.ir"), std::string("Filetype: IR signals file\nVersion: 1\n\0\x01\x02", 40));
    // The complete Power entry in front of the broken one must not go in either: a .ir file is
    // taken whole or refused.
    WriteTreeFile(Tree("/TVs/Bad/broken.ir"), good + "# \nname: Half\ntype: raw\nfrequency: 38000\n");
    {
        // 100 MB that take no room: a hole.
        std::ofstream(Tree("/TVs/Bad/huge.ir")) << "Filetype: IR signals file\n";
        // The stream above is a temporary and closes at the end of its statement, so its text is
        // on disk before the file grows. 100 << 20 is 104857600, the size the message has to name.
        ASSERT_EQ(::truncate(Tree("/TVs/Bad/huge.ir").c_str(), 100 << 20), 0);
    }
    WriteTreeFile(Tree("/codes/Bad/TV/1,-1.csv"), "functionname,protocol,device,subdevice,function\n"
                                                  "POWER,NEC1,4,-1,8\n"
                                                  "MUTE,NEC1,4\n"
                                                  "VOL,NoSuchProtocol,1,-1,2\n"
                                                  "\"OPEN,NEC1,4,-1,9\n"
                                                  "UP,NEC1,four,-1,3\n");
    WriteTreeFile(m_dir.File("outside/secret.ir"), good);
    // The target is a good file, so its place outside the tree is the only reason to refuse it.
    ASSERT_EQ(::symlink(m_dir.File("outside/secret.ir").c_str(), Tree("/TVs/Bad/link.ir").c_str()), 0);

    const CImportRunResult run = Import(m_db, Tree());
    // Files that cannot be read do not make the import fail. They show in the messages and in the
    // report's count.
    ASSERT_TRUE(run.bOk) << run.strError;
    struct CRow {
        const char* name;
        const char* path;
        const char* says;
    };
    static constexpr CRow kRows[] = {
        {"not what its name says", "/TVs/Bad/json.ir", ": not a flipper file: line 1"},
        {"binary", "/TVs/Bad/binary.ir", ": a binary file"},
        {"entry cut short", "/TVs/Bad/broken.ir", ": not a flipper file: line "},
        {"100 MB", "/TVs/Bad/huge.ir", ": 104857600 bytes, more than the 64 MiB"},
        {"CSV line short", "/codes/Bad/TV/1,-1.csv", ": line 3: 3 fields, not 5"},
        {"CSV unknown protocol", "/codes/Bad/TV/1,-1.csv", ": line 4: NoSuchProtocol: "},
        {"CSV open quote", "/codes/Bad/TV/1,-1.csv", ": line 5: a quote is not closed"},
        {"CSV word for a number", "/codes/Bad/TV/1,-1.csv", ": line 6: device, subdevice and function"},
        {"link out of the tree", "/TVs/Bad/link.ir", ": a link out of the tree"},
    };
    for (const CRow& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(run.Messages().find(Tree(row.path) + row.says), std::string::npos) << run.Messages();
    }
    // The good file and the CSV's good line are in; nothing of the others.
    EXPECT_EQ(CountOf(m_db, "SELECT count(*) FROM file"), 2);
    // One key comes from good.ir and one from the CSV. The valid Power entry at the start of
    // broken.ir would make it three.
    EXPECT_EQ(CountOf(m_db, "SELECT count(*) FROM signal"), 2);
    // The five are the JSON text, the binary file, the broken entry, the 100 MB file and the link.
    // The CSV is not among them, because it went in with its one good line.
    EXPECT_EQ(run.report.nFailed, 5);
}

TEST_F(CImportTest, ReimportReadsOnlyWhatChangedAndDropsWhatIsGone)
{
    WriteTreeFile(Tree("/TVs/A/kept.ir"), IrFile({{"Power", "NEC", "01 00 00 00", "08 00 00 00"}}));
    WriteTreeFile(Tree("/TVs/A/touched.ir"), IrFile({{"Power", "NEC", "02 00 00 00", "08 00 00 00"}}));
    WriteTreeFile(Tree("/TVs/A/changed.ir"), IrFile({{"Power", "NEC", "03 00 00 00", "08 00 00 00"}}));
    WriteTreeFile(Tree("/TVs/A/gone.ir"), IrFile({{"Power", "NEC", "05 00 00 00", "08 00 00 00"}}));
    ASSERT_TRUE(Import(m_db, Tree()).bOk);

    // The same bytes are written again, so only the file's time can differ. This is the case where
    // a new time must not count as a change.
    WriteTreeFile(Tree("/TVs/A/touched.ir"), IrFile({{"Power", "NEC", "02 00 00 00", "08 00 00 00"}}));
    WriteTreeFile(Tree("/TVs/A/changed.ir"), IrFile({{"Power", "NEC", "03 00 00 00", "09 00 00 00"}}));
    std::filesystem::remove(Tree("/TVs/A/gone.ir"));
    WriteTreeFile(Tree("/TVs/A/new.ir"), IrFile({{"Power", "NEC", "06 00 00 00", "08 00 00 00"}}));
    // Later than the first import's times, whatever the file system's clock grain.
    const auto later = std::filesystem::last_write_time(Tree("/TVs/A/kept.ir")) + std::chrono::seconds(5);
    // Both files get the same later time and their sizes are equal, so only reading them can tell
    // the changed one from the touched one.
    for (const char* file : {"/TVs/A/touched.ir", "/TVs/A/changed.ir"})
        std::filesystem::last_write_time(Tree(file), later);
    const CImportRunResult again = Import(m_db, Tree());
    ASSERT_TRUE(again.bOk) << again.strError;
    EXPECT_EQ(again.report.nAdded, 1);
    EXPECT_EQ(again.report.nChanged, 1);
    // These are kept.ir, which was not written again, and touched.ir, whose content turned out the
    // same.
    EXPECT_EQ(again.report.nUnchanged, 2);
    EXPECT_EQ(again.report.nRemoved, 1);
    EXPECT_EQ(again.report.nSignals, 2); // the new file's and the changed one's
    EXPECT_EQ(CodeOf("TVs/A/changed.ir", "Power").rfind("NEC1 D=3 F=9", 0), 0u);
    // Codes no file holds any more are gone with them.
    EXPECT_EQ(CountOf(m_db, "SELECT count(*) FROM code WHERE text LIKE 'NEC1 D=5 %' OR text LIKE 'NEC1 D=3 F=8 %'"), 0);
    // Four files were there, one went and one came.
    EXPECT_EQ(CountOf(m_db, "SELECT count(*) FROM file"), 4);
}

TEST(CodeDatabaseSchema, AnOlderFileIsMigratedAndItsFilesReadAgain)
{
    CTempDir dir;
    const std::string path = dir.File("codes.sqlite");
    WriteTreeFile(dir.File("tree/TVs/A/a.ir"), IrFile({{"Power", "NEC", "01 00 00 00", "08 00 00 00"}}));
    std::string error;
    {
        // The old connection is closed by the end of this block, before the database class opens
        // the same file.
        CSqlite old;
        ASSERT_TRUE(old.Open(path, false, error)) << error;
        // The last argument leaves the file at schema 1, so that opening it below has steps to go
        // through.
        ASSERT_TRUE(MigrateSchema(old, error, 1)) << error;
        // The root is stored in canonical form, with links in the path resolved. The collection
        // count at the end shows that the import takes this row up again instead of adding a
        // second one.
        ASSERT_TRUE(old.Exec(("INSERT INTO collection(name, root) VALUES ('tree', '" +
                              std::filesystem::canonical(dir.File("tree")).string() + "');")
                                 .c_str(),
                             error))
            << error;
    }
    CCodeDatabase db;
    ASSERT_TRUE(db.Open(path, true, error)) << error;
    int version = 0;
    ASSERT_TRUE(SchemaVersion(db.Sql(), version, error));
    // Opening alone has to bring the file up to date, as this is checked before anything is
    // imported. The comparison uses the current version, so the test needs no change when a step
    // is added.
    EXPECT_EQ(version, CurrentSchemaVersion());
    ASSERT_TRUE(Import(db, dir.File("tree")).bOk);
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM file WHERE codeset IS NOT NULL"), 1);
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM collection"), 1);
}

TEST(CodeDatabaseSchema, FilesNotOursOrNewerAreRefused)
{
    struct CRow {
        const char* name;
        const char* sql;
        const char* says;
    };
    // The second row also sets an application_id, so it gets past the refusal that the first one
    // meets and is turned away for its version.
    static constexpr CRow kRows[] = {
        {"another program's database", "CREATE TABLE notes(text TEXT)", "not a code database of irlearner"},
        {"a later schema", "CREATE TABLE x(y); PRAGMA application_id = 1230136164; PRAGMA user_version = 99",
         "schema version 99"},
    };
    for (const CRow& row : kRows) {
        SCOPED_TRACE(row.name);
        CTempDir dir;
        std::string error;
        {
            // The file is written and closed in a block of its own, so the refused open below
            // meets it at rest.
            CSqlite other;
            ASSERT_TRUE(other.Open(dir.File("other.sqlite"), false, error));
            ASSERT_TRUE(other.Exec(row.sql, error)) << error;
        }
        CCodeDatabase db;
        EXPECT_FALSE(db.Open(dir.File("other.sqlite"), true, error));
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
        CSqlite again;
        ASSERT_TRUE(again.Open(dir.File("other.sqlite"), true, error));
        // Each script creates one table and nothing else, so a second entry would mean that the
        // refused open had begun to set up its own tables.
        EXPECT_EQ(CountOf(again, "SELECT count(*) FROM sqlite_schema"), 1); // left as it was
    }
}

TEST_F(CImportTest, TheCorpusImportsWholeAndItsParsedEntriesDecode)
{
    const auto files = CorpusIrFiles();
    // The corpus lies outside the checkout and may be absent. The test is then skipped, not
    // failed.
    if (files.empty()) GTEST_SKIP() << "no shared corpus beside the checkout";
    // The keys are source paths with folders in them. WriteTreeFile creates those, so the tree has
    // the layout from which the import reads brand and type.
    for (const auto& [path, text] : files) WriteTreeFile(Tree("/" + path), text);
    const CImportRunResult run = Import(m_db, Tree(), "Flipper-IRDB");
    ASSERT_TRUE(run.bOk) << run.strError;
    EXPECT_EQ(run.report.nFailed, 0) << run.Messages();
    // The map has one entry for each source file, although a file's entries may come from both
    // tables, so its size is the number of files to expect.
    EXPECT_EQ(run.report.nAdded, static_cast<long long>(files.size()));
    // Every raw capture and parsed entry is in: a key skipped is reported.
    EXPECT_EQ(run.report.nSignals + run.report.nIssues, 698);
    // A parsed entry names its protocol; only captures go by timing alone.
    EXPECT_EQ(CountOf(m_db, "SELECT count(*) FROM signal s JOIN code c ON c.id = s.code WHERE c.text LIKE '~%'"
                            " AND s.raw IS NULL"),
              0);
    // This is an upper bound and not an exact count: a decoder that recognises more captures
    // lowers the number and still passes, while one that recognises fewer fails.
    EXPECT_LE(run.report.nTiming, 398);
}

} // namespace
