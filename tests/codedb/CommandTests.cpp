// The db and identify commands end to end: an import killed mid-way (the
// file checked by SQLite and imported again), reads while an import writes,
// identify learning from the simulator on a pseudo-terminal then sending and
// saving the candidate, and db clean's rewrite kept inside its tree.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "tests/cli/CliFixture.h"
#include "tests/codedb/CodeTrees.h"

namespace {

// This must match the length of kCommands and kNames below, which are indexed up to it. The tests
// also multiply file counts by it to get the expected number of signals.
constexpr int kKeysPerFile = 5;

// Files of kKeysPerFile parsed NEC entries, no two alike.
void WriteManyFiles(const std::string& root, int files)
{
    // The number i alone decides a file's path and address, so a test can work out what the
    // database should hold. For i = 300 the address is "2C 01 00 00" (300 = 1 * 256 + 44) and the
    // path is /Type6/Brand0/remote300.ir. Addresses would repeat from 65536 files on.
    for (int i = 0; i < files; ++i) {
        char address[16], name[64];
        std::snprintf(address, sizeof address, "%02X %02X 00 00", i % 256, (i / 256) % 256);
        std::snprintf(name, sizeof name, "/Type%d/Brand%d/remote%d.ir", i % 7, i % 50, i);
        std::vector<CParsedKey> keys;
        static const char* const kCommands[] = {"01 00 00 00", "02 00 00 00", "03 00 00 00", "04 00 00 00",
                                                "05 00 00 00"};
        static const char* const kNames[] = {"Power", "Vol_up", "Vol_dn", "Ch_up", "Ch_dn"};
        // The keys hold pointers to address and to the two tables, not copies, so IrFile has to
        // build its text within the same pass of the loop.
        for (int k = 0; k < kKeysPerFile; ++k) keys.push_back({kNames[k], "NECext", address, kCommands[k]});
        WriteTreeFile(root + name, IrFile(keys));
    }
}

std::string Pragma(CSqlite& db, const char* sql)
{
    // The first column of the first row is the answer. For integrity_check that is "ok" on a sound
    // file, and otherwise the first problem found, which then shows in the failed comparison.
    CStatement statement;
    std::string error;
    EXPECT_TRUE(statement.Prepare(db, sql, error)) << error;
    return statement.Step() ? statement.Text(0) : "(no row)";
}

class CCodeDbCommandTest : public CCliTest {
protected:
    std::string Db() const { return Dir().File("codes.sqlite"); }
    std::string Tree() const { return Dir().File("tree"); }
    // -1 until the importer has made the file and its tables.
    long long FilesInDb()
    {
        // Each call opens a connection of its own, so a polling test holds nothing open between
        // two looks. The statement is declared after the connection and is therefore destroyed
        // before it.
        CSqlite db;
        CStatement count;
        std::string error;
        // Prepare runs only if Open succeeded. A missing file, a missing table and any other error
        // all read as -1, which the polling loops take as "not yet".
        if (!db.Open(Db(), true, error) || !count.Prepare(db, "SELECT count(*) FROM file", error)) return -1;
        return count.Step() ? count.Int(0) : -1;
    }
};

TEST_F(CCodeDbCommandTest, AKilledImportLeavesWholeFilesAndTheNextOneFinishes)
{
    // The tree has to be large enough for the import to be still at work when the first committed
    // files are seen and the signal arrives.
    constexpr int kFiles = 6000;
    WriteManyFiles(Tree(), kFiles);
    CChildProcess import;
    ASSERT_TRUE(import.Start(Command({"db", "import", Tree(), "--db", Db()}), Options()));
    // Killed once the first batch is committed, long before the last.
    long long seen = 0;
    // The sleeps alone allow 20000 * 500 us, about 10 seconds. If nothing is committed by then the
    // signal is sent all the same, and the checks on the file below fail instead of the test
    // hanging.
    for (int i = 0; i < 20000 && seen <= 0; ++i) {
        // The path is tested first so that no connection is opened on a file the importer has not
        // made yet.
        if (std::filesystem::exists(Db())) seen = FilesInDb();
        if (seen <= 0) ::usleep(500);
    }
    import.Signal(SIGKILL);
    const CChildResult killed = import.Wait(10000);
    // An import that finished by itself would end without this signal, so the test stops here
    // instead of checking a complete database as if it were an interrupted one.
    ASSERT_EQ(killed.nSignal, SIGKILL) << killed.strOut << killed.strErr;

    {
        CSqlite db;
        std::string error;
        ASSERT_TRUE(db.Open(Db(), true, error)) << error;
        EXPECT_EQ(Pragma(db, "PRAGMA integrity_check"), "ok");
        const long long files = CountOf(db, "SELECT count(*) FROM file");
        EXPECT_GT(files, 0);
        // Fewer than all files shows that the kill landed in the middle. Without it the second
        // import would have nothing left to finish.
        EXPECT_LT(files, kFiles) << "the import ended before it was killed";
        // Each file is in whole or not at all.
        EXPECT_EQ(CountOf(db, "SELECT count(*) FROM file f WHERE (SELECT count(*) FROM signal s"
                              " WHERE s.file = f.id) != " +
                                  std::to_string(kKeysPerFile)),
                  0);
    }
    const CChildResult again = Run({"db", "import", Tree(), "--db", Db()}, "", 120000);
    ASSERT_EQ(again.nExit, 0) << again.strErr;
    // How many files are unchanged depends on when the kill landed, so that number is not pinned.
    // None may count as removed or unreadable, because the tree itself did not change.
    EXPECT_NE(again.strOut.find(" unchanged, 0 removed, 0 not read; "), std::string::npos) << again.strOut;
    CSqlite db;
    std::string error;
    ASSERT_TRUE(db.Open(Db(), true, error)) << error;
    EXPECT_EQ(Pragma(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM file"), kFiles);
    // 6000 files of 5 keys make 30000 signals. A file imported twice or in part would move this
    // total even where the file count is right.
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM signal"), kFiles * kKeysPerFile);
}

TEST_F(CCodeDbCommandTest, CtrlCStopsAnImportBetweenFilesWithWhatIsDoneCommitted)
{
    constexpr int kFiles = 6000;
    WriteManyFiles(Tree(), kFiles);
    CChildProcess import;
    ASSERT_TRUE(import.Start(Command({"db", "import", Tree(), "--db", Db()}), Options()));
    // FilesInDb gives -1 for a file that is not there yet, so the loop needs no test of its own
    // for that. It ends at the first committed file or after its last try.
    for (int i = 0; i < 20000 && FilesInDb() <= 0; ++i) ::usleep(500);
    import.Signal(SIGINT);
    const CChildResult stopped = import.Wait(10000);
    // 130 is the shell convention for an end by Ctrl-C: 128 plus SIGINT's number, 2. Here the
    // process exits by itself with that code, unlike the killed import above, which ends by the
    // signal.
    ASSERT_EQ(stopped.nExit, 130) << stopped.strOut << stopped.strErr;
    ASSERT_NE(stopped.strOut.find("; stopped: the files before the stop are in"), std::string::npos) << stopped.strOut;
    // What it says it added is what the file holds, each file whole.
    const long long added = std::atoll(stopped.strOut.substr(stopped.strOut.find(": ") + 2).c_str());
    // atoll gives 0 for text that does not start with a number, so this also catches a summary
    // line of another form.
    EXPECT_GT(added, 0);
    EXPECT_LT(added, kFiles);
    CSqlite db;
    std::string error;
    ASSERT_TRUE(db.Open(Db(), true, error)) << error;
    EXPECT_EQ(Pragma(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM file"), added);
    // With every file whole, the signals are exactly five times the number in the summary. One
    // file cut short by the stop would break the equality.
    EXPECT_EQ(CountOf(db, "SELECT count(*) FROM signal"), added * kKeysPerFile);
}

TEST_F(CCodeDbCommandTest, ReadersGoOnWhileAnImportWrites)
{
    constexpr int kFiles = 6000;
    WriteManyFiles(Tree(), kFiles);
    // A small import first gives the readers a database with its tables in place, so even the
    // first search can succeed. The folder holds each file whose number is a multiple of 350, the
    // least common multiple of 7 and 50: 18 of the 6000.
    ASSERT_EQ(Run({"db", "import", Tree() + "/Type0/Brand0", "--db", Db()}).nExit, 0);
    CChildProcess import;
    ASSERT_TRUE(import.Start(Command({"db", "import", Tree(), "--db", Db()}), Options()));
    int readsDuringImport = 0;
    long long last = 0;
    for (;;) {
        const CChildResult stats = Run({"db", "search", "remote", "--db", Db()});
        // The import's summary line is its last word.
        const bool importRunning = !import.WaitForOut(" added, ", 50);
        // A read that met a locked database would end with an error here. The exit code is checked
        // on every pass, also on the last one, after the import has ended.
        ASSERT_EQ(stats.nExit, 0) << stats.strErr;
        const long long lines = std::count(stats.strOut.begin(), stats.strOut.end(), '\n');
        // The lines printed stand for the files found. Commits may add to them between two reads,
        // but a reader must not see a state older than the last one it saw.
        EXPECT_GE(lines, last) << "a reader saw fewer files than before";
        last = lines;
        if (!importRunning) break;
        // Only a read that had finished while the import's summary was still to come is counted,
        // so the count shows real overlap.
        ++readsDuringImport;
    }
    EXPECT_GT(readsDuringImport, 0) << "the import ended before a reader ran";
    const CChildResult imported = import.Wait(60000);
    EXPECT_EQ(imported.nExit, 0) << imported.strErr;
    // The first import's folder is a collection of its own.
    const auto first = std::distance(std::filesystem::directory_iterator(Tree() + "/Type0/Brand0"),
                                     std::filesystem::directory_iterator());
    // The 18 files of the first import stay beside the 6000 of the second, which makes 6018 rows.
    // Files are therefore not merged across collections, even when their content is the same.
    EXPECT_EQ(FilesInDb(), kFiles + first);
}

TEST_F(CCodeDbCommandTest, IdentifyLearnsFromTheSimulatorThenSendsAndSavesTheCandidate)
{
    // The simulator's key is NEC address 0, command 0x45.
    WriteTreeFile(Tree() + "/TVs/Simco/Simco.ir", IrFile({{"Power", "NEC", "00 00 00 00", "45 00 00 00"},
                                                          {"Mute", "NEC", "00 00 00 00", "46 00 00 00"}}));
    // This remote shares the address but not the command, so a match on the address alone would
    // show up as a second candidate.
    WriteTreeFile(Tree() + "/TVs/Other/Other.ir", IrFile({{"Power", "NEC", "00 00 00 00", "47 00 00 00"}}));
    ASSERT_EQ(Run({"db", "import", Tree(), "--db", Db()}).nExit, 0);
    auto sim = StartSim(2, "nec", "0.2");
    ASSERT_TRUE(sim->IsRunning());
    const std::string saved = Dir().File("found.ir");
    const CChildResult identify =
        Run({"--port", sim->Path(), "identify", "--db", Db(), "--format", "json", "--test", "Mute", "--save", saved},
            "", 60000);
    ASSERT_EQ(identify.nExit, 0) << identify.strErr;
    // The whole output is compared, so field order, spacing and the four decimals of the score are
    // part of what is checked. Only Power is matched, as Mute is not among the learned keys.
    EXPECT_EQ(identify.strOut, "{\"candidates\": [{\"collection\": \"tree\", \"path\": \"TVs/Simco/Simco.ir\", "
                               "\"brand\": \"Simco\", \"keys_matched\": 1, \"score\": 1.0986}], \"remaining\": 1}\n");
    // The exit code does not show that a frame reached the device, so the simulator's own report
    // is asked.
    EXPECT_TRUE(sim->WaitFor("sending frame", 5000)) << sim->Report();
    std::ifstream in(saved);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("name: Mute\ntype: parsed\nprotocol: NEC\naddress: 00 00 00 00\ncommand: 46 00 00 00"),
              std::string::npos)
        << text.str();
}

TEST_F(CCodeDbCommandTest, AtATerminalIdentifyAsksWhichKeyToSend)
{
    WriteTreeFile(Tree() + "/TVs/Simco/Simco.ir", IrFile({{"Power", "NEC", "00 00 00 00", "45 00 00 00"},
                                                          {"Mute", "NEC", "00 00 00 00", "46 00 00 00"}}));
    ASSERT_EQ(Run({"db", "import", Tree(), "--db", Db()}).nExit, 0);
    auto sim = StartSim(2, "nec", "0.2");
    ASSERT_TRUE(sim->IsRunning());
    CChildOptions options = Options();
    // With a pseudo-terminal as its input the command takes the interactive path and asks, where
    // the other tests name the key by --test or send nothing.
    options.bInputPty = true;
    CChildProcess identify;
    ASSERT_TRUE(identify.Start(Command({"--port", sim->Path(), "identify", "--db", Db()}), options));
    // The answer is written only after the prompt is out. Power is missing from the list because
    // it was the key learned, which leaves Mute as the one to try.
    ASSERT_TRUE(identify.WaitForOut("keys of TVs/Simco/Simco.ir not learned: Mute\nsend one to confirm", 20000))
        << identify.Out() << identify.Err();
    identify.Write("Mute\n");
    const CChildResult result = identify.Wait(10000);
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strErr.find("sent 'Mute' of TVs/Simco/Simco.ir"), std::string::npos) << result.strErr;
    EXPECT_TRUE(sim->WaitFor("sending frame", 5000)) << sim->Report();
}

TEST_F(CCodeDbCommandTest, IdentifyGoesOnLearningUntilCtrlC)
{
    WriteTreeFile(Tree() + "/TVs/Simco/Simco.ir", IrFile({{"Power", "NEC", "00 00 00 00", "45 00 00 00"}}));
    ASSERT_EQ(Run({"db", "import", Tree(), "--db", Db()}).nExit, 0);
    auto sim = StartSim(2, "rc5", "0.2"); // a key no file holds
    ASSERT_TRUE(sim->IsRunning());
    CChildProcess identify;
    ASSERT_TRUE(
        identify.Start(Command({"--port", sim->Path(), "identify", "--db", Db(), "--format", "json"}), Options()));
    // A learned key that no file holds still gives a line, with an empty list. Waiting for it
    // makes sure that the first key is in before the repeat is looked for.
    ASSERT_TRUE(identify.WaitForOut("{\"candidates\": [], \"remaining\": 0}\n", 20000)) << identify.Err();
    // The same key again is no new key: it is said, and learning goes on.
    ASSERT_TRUE(identify.WaitForErr("was learned already", 20000)) << identify.Err();
    identify.Signal(SIGINT);
    const CChildResult result = identify.Wait(10000);
    // Ctrl-C is the normal end of this mode and gives 0, while an interrupted import gives 130.
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strErr.find("stopped after 1 key(s)"), std::string::npos) << result.strErr;
    // The repeated key adds nothing to the output. The notice about it goes to the error stream,
    // so a program reading the JSON gets a single line for the one new key.
    EXPECT_EQ(result.strOut, "{\"candidates\": [], \"remaining\": 0}\n");
}

TEST_F(CCodeDbCommandTest, CleanRewritesExactRawEntriesInsideTheTreeOnly)
{
    ircode::CIrSignal nec;
    std::string error;
    ASSERT_TRUE(ircode::CProtocolSet::Shipped().Encode("NEC1", {{"D", 4}, {"F", 8}}, nec, error));
    // These seven durations must match no protocol exactly. The entry is there to show that a
    // rewrite leaves such a raw entry as it is, byte for byte.
    const std::string odd = RawEntry("Odd", {3000, 1000, 400, 700, 1300, 2100, 400});
    const std::string file = "Filetype: IR signals file\nVersion: 1\n# the power key, as learned\nname: Power\n"
                             "type: raw\nfrequency: 38000\nduty_cycle: 0.330000\ndata:" +
                             [&] {
                                 std::string data;
                                 for (int us : nec.introUs) data += " " + std::to_string(us);
                                 return data;
                             }() +
                             "\n" + odd;
    // Both files in the tree and the one outside get the same text, so a file left alone can only
    // be due to where it lies.
    WriteTreeFile(Tree() + "/TVs/A/a.ir", file);
    WriteTreeFile(Tree() + "/TVs/A/copy.ir", file);
    WriteTreeFile(Dir().File("outside/out.ir"), file);
    ASSERT_EQ(::symlink(Dir().File("outside/out.ir").c_str(), (Tree() + "/TVs/A/link.ir").c_str()), 0);

    // Without --write the command lists what it would change. This run has to come first, since
    // after the rewrite the Power entry is no longer raw and would not be listed so.
    const CChildResult listed = Run({"db", "clean", Tree()});
    EXPECT_EQ(listed.nExit, 0) << listed.strErr;
    EXPECT_NE(listed.strOut.find(Tree() + "/TVs/A/a.ir: Power: raw, decodes exactly as NEC 04 00 00 00 08 00 00 00\n"),
              std::string::npos)
        << listed.strOut;
    EXPECT_NE(listed.strOut.find("same codes: " + Tree() + "/TVs/A/a.ir " + Tree() + "/TVs/A/copy.ir\n"),
              std::string::npos)
        << listed.strOut;
    EXPECT_NE(listed.strErr.find("link.ir: a link: left alone"), std::string::npos) << listed.strErr;

    ASSERT_EQ(Run({"db", "clean", Tree(), "--write"}).nExit, 0);
    std::ifstream in(Tree() + "/TVs/A/a.ir");
    std::stringstream text;
    text << in.rdbuf();
    // The entry changes from raw to parsed in its place, while the header, the comment line and
    // the Odd entry keep their bytes.
    EXPECT_EQ(text.str(), "Filetype: IR signals file\nVersion: 1\n# the power key, as learned\nname: Power\n"
                          "type: parsed\nprotocol: NEC\naddress: 04 00 00 00\ncommand: 08 00 00 00\n" +
                              odd);
    std::ifstream outside(Dir().File("outside/out.ir"));
    std::stringstream untouched;
    untouched << outside.rdbuf();
    // The link in the tree points to this file, so following it while writing would have changed
    // the text here.
    EXPECT_EQ(untouched.str(), file);
}

} // namespace
