// Remotes built and used through the command against `irlearner sim`:
// learn --save adds, refuses and replaces keys; send REMOTE KEY sends one key
// of any format; two writers into one file lose neither key; record keeps,
// retries and skips keys and keeps what it saved on Ctrl-C; convert reports
// what a format could not carry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <tuple>

#include "ircode/formats/Format.h"
#include "tests/cli/CliFixture.h"

using namespace ircode;

namespace {

// These tests run the command as a child process: Run waits for it to end, while a CChildProcess
// is started with Command and Options so that the test can answer its questions, signal it or
// overlap it with another. The learner is simulated by StartSim, whose Path() is handed to --port,
// and its Report() is a growing text that later steps search from a saved offset. Results are
// judged by exit code, by stderr and by reading the files in Dir() back. Exit code 2 stands for a
// refused request, 1 for a file that cannot be used and 130 for Ctrl-C.
class RemoteCommands : public CCliTest {
protected:
    // Reads through the library instead of the command, so a mistake in the command's own reading
    // cannot hide one in its writing. A file that cannot be read fails the test here, but the
    // caller still runs on with whatever `remote` holds.
    CRemote ReadRemote(const std::string& file)
    {
        CRemote remote;
        CReadChoice choice;
        std::string error;
        // EXPECT, because gtest's ASSERT macros return without a value and so do not compile in a
        // function that returns one.
        EXPECT_TRUE(ReadAnyFormat(ReadText(Dir().File(file)), file, remote, choice, error)) << error;
        return remote;
    }
};

TEST_F(RemoteCommands, LearnSaveAddsRefusesAndReplacesKeys)
{
    // The file name is all that differs between the rounds, so it alone has to settle the format
    // that is saved.
    for (const char* file : {"tv.json", "tv.ir", "tv.lircd.conf"}) {
        SCOPED_TRACE(file);
        const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
        for (const char* key : {"power", "mute"})
            ASSERT_EQ(Run({"--port", sim->Path(), "learn", "--format", "json", "--save", file, "--name", key}).nExit,
                      0);
        // The order counts too: a new key goes after the ones already there.
        EXPECT_EQ(ReadRemote(file).KeyNames(), (std::vector<std::string>{"power", "mute"}));

        // A name that is there is refused before the learner is armed.
        const size_t before = sim->Report().size();
        const CChildResult again = Run({"--port", sim->Path(), "learn", "--save", file, "--name", "power"});
        EXPECT_EQ(again.nExit, 2);
        EXPECT_NE(again.strErr.find("already has a key 'power'"), std::string::npos) << again.strErr;
        EXPECT_EQ(sim->Report().find("armed", before), std::string::npos) << sim->Report().substr(before);

        ASSERT_EQ(Run({"--port", sim->Path(), "learn", "--save", file, "--name", "power", "--replace"}).nExit, 0);
        // A replaced key keeps its place. Removing it and adding it at the end would give mute,
        // power.
        EXPECT_EQ(ReadRemote(file).KeyNames(), (std::vector<std::string>{"power", "mute"}));
    }
    const CRemote json = ReadRemote("tv.json");
    ASSERT_TRUE(json.keys[0].learned);
    // 10 characters of date, the T, 8 of time and the Z make 20.
    EXPECT_EQ(json.keys[0].strLearnedAt.size(), 20u); // 2026-12-24T00:00:00Z
}

TEST_F(RemoteCommands, SendTakesOneKeyOfAnyRemote)
{
    // The two keys differ in carrier, 38 and 36 kHz, so the simulator's report tells which was
    // sent. Mute stands second, so sending simply the first key of the file would be noticed.
    WriteText(Dir().File("tv.ir"), "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: raw\n"
                                   "frequency: 38000\nduty_cycle: 0.330000\ndata: 9000 4500 560 1690 560 560 560\n"
                                   "#\nname: Mute\ntype: raw\nfrequency: 36000\nduty_cycle: 0.330000\n"
                                   "data: 2400 600 1200 600 600 600 600 25000\n");
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    const CChildResult sent = Run({"--port", sim->Path(), "send", "tv.ir", "Mute", "--seconds", "0.1"});
    ASSERT_EQ(sent.nExit, 0) << sent.strErr;
    EXPECT_NE(sent.strErr.find("read tv.ir as flipper"), std::string::npos) << sent.strErr;
    // The simulator is a process of its own and its report may lag behind the command's exit, so
    // wait for the end of the sending before looking at the carrier.
    ASSERT_TRUE(sim->WaitFor("stopped\n")) << sim->Report();
    // Both carrier codes in this test fit a period counted in quarter microseconds: 1/36000 s is
    // 27.8 us, or 111 steps, and 1/38400 s is 26.0 us, or 104. Power's 38 kHz would come to 105.
    EXPECT_NE(sim->Report().find("carrier 111,"), std::string::npos) << sim->Report(); // 36 kHz

    // A parsed entry goes out with its protocol's own timing (NEC at 38.4 kHz: carrier code 104).
    WriteText(Dir().File("parsed.ir"), "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: parsed\n"
                                       "protocol: NEC\naddress: 07 00 00 00\ncommand: 02 00 00 00\n");
    // The first send already left a "stopped" and a carrier in the report. Without this offset the
    // wait below would end at once on the old text.
    const size_t before = sim->Report().size();
    const CChildResult parsed = Run({"--port", sim->Path(), "send", "parsed.ir", "Power", "--seconds", "0.1"});
    ASSERT_EQ(parsed.nExit, 0) << parsed.strErr;
    // The timeout is written out because the offset comes after it in the argument list.
    ASSERT_TRUE(sim->WaitFor("stopped\n", 10000, before)) << sim->Report();
    EXPECT_NE(sim->Report().find("carrier 104, intro", before), std::string::npos) << sim->Report().substr(before);

    // A wrong name and a left out name both end in exit code 2, and both messages list the keys in
    // file order so that the user can pick one.
    const CChildResult missing = Run({"--port", sim->Path(), "send", "tv.ir", "Volume"});
    EXPECT_EQ(missing.nExit, 2);
    EXPECT_NE(missing.strErr.find("no key 'Volume'; its keys: Power, Mute"), std::string::npos) << missing.strErr;
    const CChildResult unnamed = Run({"--port", sim->Path(), "send", "tv.ir"});
    EXPECT_EQ(unnamed.nExit, 2);
    EXPECT_NE(unnamed.strErr.find("holds 2 keys; name one: Power, Mute"), std::string::npos) << unnamed.strErr;
}

TEST_F(RemoteCommands, TwoSavesIntoOneFileAtOnceLoseNeitherKey)
{
    // A simulator for each writer, so that the two commands meet at the file and not at the port.
    const std::unique_ptr<CSimProcess> first = StartSim(2, "nec");
    const std::unique_ptr<CSimProcess> second = StartSim(2, "rc5");
    // In round 0 the file does not exist yet, so the writers also compete to create it. The later
    // rounds add to a file that already holds keys.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string a = "a" + std::to_string(round), b = "b" + std::to_string(round);
        CChildProcess one, two;
        ASSERT_TRUE(
            one.Start(Command({"--port", first->Path(), "learn", "--save", "both.json", "--name", a}), Options()));
        // The second command starts before the first is waited for; otherwise the saves would run
        // one after the other and could not collide.
        ASSERT_TRUE(
            two.Start(Command({"--port", second->Path(), "learn", "--save", "both.json", "--name", b}), Options()));
        EXPECT_EQ(one.Wait(30000).nExit, 0) << one.Err();
        EXPECT_EQ(two.Wait(30000).nExit, 0) << two.Err();
    }
    std::vector<std::string> names = ReadRemote("both.json").KeyNames();
    // Either writer may finish first in a round, so the order in the file is open and only the set
    // of names is compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a0", "a1", "a2", "b0", "b1", "b2"}));
}

// Whether the kernel lists pid as waiting for a lock (a "->" line of /proc/locks).
bool WaitsForALock(pid_t pid)
{
    // If the file cannot be opened, the loop below has no lines and the answer is false.
    std::ifstream locks("/proc/locks");
    // The blanks on both sides keep pid 123 from matching 1234 or 5123.
    const std::string waiter = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(waiter) != std::string::npos) return true;
    return false;
}

TEST_F(RemoteCommands, ASaveWaitsForAnotherWriterAndKeepsWhatItWrote)
{
    // The test is the other writer: it holds the lock, the command must wait
    // for it; meanwhile it replaces the file (as a save does, by rename), so
    // the command must read the new file, not the one it opened first.
    WriteText(Dir().File("tv.ir"), "Filetype: IR signals file\nVersion: 1\n#\nname: old\ntype: raw\n"
                                   "frequency: 38000\nduty_cycle: 0.330000\ndata: 9000 4500 560\n");
    // O_CLOEXEC matters here: a flock belongs to the open file, and the simulator and the command
    // are started while it is held. A child that inherited the descriptor would keep the lock
    // alive after this test closes its own.
    const int held = ::open(Dir().File("tv.ir").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    CChildProcess save;
    ASSERT_TRUE(save.Start(Command({"--port", sim->Path(), "learn", "--save", "tv.ir", "--name", "new"}), Options()));
    bool waiting = false;
    // Polls up to 300 times, since there is no telling how soon the command gets as far as the
    // lock.
    for (int tries = 0; tries < 300 && !waiting; ++tries) {
        waiting = WaitsForALock(save.Pid());
        if (!waiting) {
            // This serves as the pause between two polls, and it ends the test early if the
            // command prints a message instead of waiting.
            ASSERT_FALSE(save.WaitForErr("irlearner:", 100)) << save.Err();
        }
    }
    // Going on without this proof could replace the file before the command has opened it, and the
    // test would then pass without covering the case it is for.
    ASSERT_TRUE(waiting) << "the save never waited for the lock: " << save.Err();
    // Written under another name first, so that the rename puts a different file in place. Writing
    // into tv.ir directly would change the very file the command has open.
    WriteText(Dir().File("tv.next"), "Filetype: IR signals file\nVersion: 1\n#\nname: old\ntype: raw\n"
                                     "frequency: 38000\nduty_cycle: 0.330000\ndata: 9000 4500 560\n#\n"
                                     "name: other\ntype: raw\nfrequency: 38000\nduty_cycle: 0.330000\n"
                                     "data: 2400 600 1200\n");
    // The rename has to come before the close: closing drops the lock, and the command may go on
    // at once. The lock it then gets is on the old file, which no longer has the name tv.ir.
    ASSERT_EQ(::rename(Dir().File("tv.next").c_str(), Dir().File("tv.ir").c_str()), 0);
    ::close(held);
    const CChildResult saved = save.Wait(30000);
    EXPECT_EQ(saved.nExit, 0) << saved.strErr;
    // "other" exists only in the file that was renamed into place. A save based on the file opened
    // first would leave old and new.
    EXPECT_EQ(ReadRemote("tv.ir").KeyNames(), (std::vector<std::string>{"old", "other", "new"}));
}

TEST_F(RemoteCommands, RecordKeepsRetriesSkipsAndKeepsWhatItSavedOnCtrlC)
{
    // No automatic press: each key is pressed when the test says so, and the
    // last one never is.
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    CChildOptions options = Options();
    // Gives the command a pseudo-terminal as its input, so that the answers arrive as if typed.
    options.bInputPty = true;
    CChildProcess record;
    ASSERT_TRUE(record.Start(
        Command({"--port", sim->Path(), "record", "tv.json", "--keys", "KEY_POWER,KEY_MUTE,KEY_1,KEY_2,KEY_3,KEY_4"}),
        options));
    // KEY_MUTE is learned twice (retried), KEY_2 skipped.
    const char* answers[] = {"k", "r", "k", "k", "s", "k"};
    size_t armed = 0;
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(sim->WaitFor("armed", 15000, armed)) << sim->Report();
        // Moves just past the start of the last "armed", so the next round waits for a new one and
        // does not press the key before the learner listens again.
        armed = sim->Report().rfind("armed") + 1;
        sim->PressKey();
        const size_t asked = record.Out().size();
        ASSERT_TRUE(record.WaitForOut("[k/r/s] ", 15000, asked)) << record.Out() << record.Err();
        record.Write(std::string(answer) + "\n");
    }
    // Ctrl-C should strike while the command waits for a key, not while it is still saving KEY_3,
    // so first see the learner armed and KEY_4 asked for.
    ASSERT_TRUE(sim->WaitFor("armed", 15000, armed)) << sim->Report(); // KEY_4 waits for its key
    ASSERT_TRUE(record.WaitForOut("press 'KEY_4'", 15000)) << record.Out();
    record.Signal(SIGINT);
    const CChildResult result = record.Wait(15000);
    // 128 plus the signal's number, 2 for SIGINT, as shells report it.
    EXPECT_EQ(result.nExit, 130) << result.strErr;
    // KEY_MUTE is there once although it was learned twice: the try answered with r leaves nothing
    // behind.
    EXPECT_EQ(ReadRemote("tv.json").KeyNames(), (std::vector<std::string>{"KEY_POWER", "KEY_MUTE", "KEY_1", "KEY_3"}));
}

TEST_F(RemoteCommands, RecordStoppedAtAQuestionKeepsTheKeysSavedAndExits130)
{
    // With "0.1" in place of nullptr the simulator presses its key by itself, so this test needs
    // no PressKey.
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", "0.1");
    CChildOptions options = Options();
    options.bInputPty = true;
    CChildProcess record;
    ASSERT_TRUE(record.Start(Command({"--port", sim->Path(), "record", "tv.ir", "--keys", "Power,Mute"}), options));
    ASSERT_TRUE(record.WaitForOut("[k/r/s] ", 15000)) << record.Out() << record.Err();
    record.Write("k\n");
    ASSERT_TRUE(record.WaitForOut("press 'Mute'", 15000)) << record.Out();
    // The question after Power has the same text. Searching from Mute's own prompt makes sure that
    // the signal comes while the question about Mute is open.
    const size_t asked = record.Out().find("press 'Mute'");
    ASSERT_TRUE(record.WaitForOut("[k/r/s] ", 15000, asked)) << record.Out();
    record.Signal(SIGINT);
    const CChildResult result = record.Wait(15000);
    EXPECT_EQ(result.nExit, 130) << result.strErr;
    // Mute was learned but its question never answered, so it is not in the file.
    EXPECT_EQ(ReadRemote("tv.ir").KeyNames(), (std::vector<std::string>{"Power"}));
}

// record keeps what a remote holds as learn --save does: a name already
// there is refused before the learner is armed, unless --replace; and a code
// that equals a key already kept is warned about, as irrecord does (a wrong
// key pressed), while a key that replaces its own name is not.
TEST_F(RemoteCommands, RecordRefusesAKeyTheRemoteHasAndWarnsOfACodeItHolds)
{
    const std::string held = "{\"remote\": \"tv\", \"keys\": [{\"name\": \"A\", \"frequency_hz\": 38000, "
                             "\"intro_us\": [2400, 600, 1200, 600, 600, 40000]}]}";
    WriteText(Dir().File("rec2.json"), held);
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", "0.1");
    // Both orders are tried. With D,A the name that is taken comes second, and it still has to be
    // refused before D is learned.
    for (const std::vector<std::string>& keys :
         std::vector<std::vector<std::string>>{{"--keys", "A,D"}, {"--keys", "D,A"}}) {
        SCOPED_TRACE(keys[1]);
        const CChildResult refused = Run({"--port", sim->Path(), "record", "rec2.json", keys[0], keys[1]});
        EXPECT_EQ(refused.nExit, 2);
        EXPECT_NE(refused.strErr.find("already has a key 'A' (--replace replaces it)"), std::string::npos)
            << refused.strErr;
    }
    // Compared as text, so even a rewrite with the same keys in another layout would fail.
    EXPECT_EQ(ReadText(Dir().File("rec2.json")), held);
    // This looks at the whole report and so covers both refusals. It has to stay ahead of the
    // recording below, which does arm the learner.
    EXPECT_EQ(sim->Report().find("armed"), std::string::npos) << sim->Report();

    CChildOptions options = Options();
    options.bInputPty = true;
    CChildProcess record;
    ASSERT_TRUE(
        record.Start(Command({"--port", sim->Path(), "record", "rec2.json", "--keys", "A,D", "--replace"}), options));
    for (const char* key : {"A", "D"}) {
        SCOPED_TRACE(key);
        // For A the prompt may not be out yet, and searching from 0 is fine because no question
        // came before it. For D the wait at the end of A's round has already seen the prompt, so
        // the offset skips A's question.
        const size_t asked = record.Out().find(std::string("press '") + key + "'");
        ASSERT_TRUE(record.WaitForOut("[k/r/s] ", 15000, asked == std::string::npos ? 0 : asked))
            << record.Out() << record.Err();
        record.Write("k\n");
        if (key[0] == 'A') {
            ASSERT_TRUE(record.WaitForOut("press 'D'", 15000)) << record.Out();
        }
    }
    const CChildResult result = record.Wait(15000);
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_EQ(ReadRemote("rec2.json").KeyNames(), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(result.strErr.find("'A' has the same code"), std::string::npos) << result.strErr;
    // The simulator gives the same code at each press, so D equals A as it was recorded a moment
    // ago. The code A had in the file at first is a different one, so the comparison has to use
    // the remote as updated during the run.
    EXPECT_NE(result.strErr.find("warning: 'D' has the same code as 'A' in rec2.json: was the right key pressed?"),
              std::string::npos)
        << result.strErr;
}

TEST_F(RemoteCommands, ConvertReportsWhatTheFormatCannotCarry)
{
    // Each key lacks something for LIRC. vol+ has a separate repeat part; power has no frequency,
    // and its three durations end on a mark, so there is no gap after it.
    WriteText(Dir().File("held.json"), "{\"remote\": \"tv\", \"keys\": [{\"name\": \"vol+\", \"frequency_hz\": 38000, "
                                       "\"intro_us\": [9000, 4500, 560, 40000], \"repeat_us\": [9000, 2250, 560, "
                                       "96000]}, {\"name\": \"power\", \"intro_us\": [900, 900, 900]}]}");
    // No --to here: the format follows from the output's name.
    const CChildResult result = Run({"convert", "held.json", "-o", "held.lircd.conf"});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_NE(result.strErr.find("vol+: the repeat split is not kept"), std::string::npos) << result.strErr;
    EXPECT_NE(result.strErr.find("power: a final gap of 40000 us (the default) was added"), std::string::npos)
        << result.strErr;
    // 38 kHz and no carrier at all count as two carriers, and each remote's name gets its carrier
    // as a suffix.
    EXPECT_NE(result.strErr.find("the keys have 2 carriers: written as one remote for each (tv_38kHz, tv_unmodulated)"),
              std::string::npos)
        << result.strErr;
    EXPECT_NE(ReadText(Dir().File("held.lircd.conf")).find("  name            tv_unmodulated\n"), std::string::npos);

    // Without -o the result goes to stdout. The blank in the given name becomes an underscore, and
    // the carrier suffix is still added after it.
    const CChildResult renamed = Run({"convert", "held.json", "--to", "lirc", "--remote", "living room"});
    ASSERT_EQ(renamed.nExit, 0) << renamed.strErr;
    EXPECT_NE(renamed.strOut.find("  name            living_room_38kHz\n"), std::string::npos) << renamed.strOut;
    EXPECT_NE(renamed.strErr.find("the remote's name 'living room' is written 'living_room'"), std::string::npos)
        << renamed.strErr;

    // An option that does not apply to the target format is refused with exit code 2 instead of
    // being passed over, so the user learns that it had no effect.
    for (const auto& [option, to, error] : {std::tuple{"--raw", "flipper", "--raw is for --to lirc, not flipper"},
                                            std::tuple{"--parsed", "lirc", "--parsed is for --to flipper, not lirc"}}) {
        const CChildResult ignored = Run({"convert", "held.json", "--to", to, option});
        EXPECT_EQ(ignored.nExit, 2);
        EXPECT_NE(ignored.strErr.find(error), std::string::npos) << ignored.strErr;
    }

    const CChildResult unknown = Run({"convert", "held.json", "--to", "wav"});
    EXPECT_EQ(unknown.nExit, 2);
    // Only the start of the list is compared, so formats added after these three do not break the
    // test.
    EXPECT_NE(unknown.strErr.find("--to takes one of json, pronto, flipper"), std::string::npos) << unknown.strErr;
}

TEST_F(RemoteCommands, ConvertSaysHowACodeThatDecodesIsWritten)
{
    // The Pronto text on stdout is fed to the converts below as their input, which they read
    // because of the "-".
    const CChildResult pronto = Run({"encode", "--format", "pronto", "NEC1", "D=4", "F=8"});
    ASSERT_EQ(pronto.nExit, 0) << pronto.strErr;
    const CChildResult raw = Run({"convert", "-", "--to", "flipper"}, pronto.strOut);
    ASSERT_EQ(raw.nExit, 0) << raw.strErr;
    EXPECT_NE(raw.strOut.find("type: raw\n"), std::string::npos) << raw.strOut;
    EXPECT_NE(raw.strErr.find("code: decodes as NEC1 D=4 F=8; written raw (convert --parsed"), std::string::npos)
        << raw.strErr;
    const CChildResult parsed = Run({"convert", "-", "--to", "flipper", "--parsed"}, pronto.strOut);
    ASSERT_EQ(parsed.nExit, 0) << parsed.strErr;
    // D=4 and F=8 come back as the first bytes of address and command, 04 and 08; the other bytes
    // are zero.
    EXPECT_NE(parsed.strOut.find("type: parsed\nprotocol: NEC\naddress: 04 00 00 00\ncommand: 08 00 00 00\n"),
              std::string::npos)
        << parsed.strOut;
    EXPECT_EQ(parsed.strErr.find("written raw"), std::string::npos) << parsed.strErr;
    // The learner's code (encode's JSON, as learn's) is written parsed, and the report says so.
    const CChildResult learned = Run({"encode", "--format", "json", "NEC1", "D=4", "F=8"});
    ASSERT_EQ(learned.nExit, 0) << learned.strErr;
    const CChildResult ir = Run({"convert", "-", "--to", "flipper"}, learned.strOut);
    EXPECT_NE(ir.strOut.find("type: parsed\nprotocol: NEC\n"), std::string::npos) << ir.strOut;
    EXPECT_NE(ir.strErr.find("code: written as a parsed NEC entry (NEC1 D=4 F=8): the protocol's timing"),
              std::string::npos)
        << ir.strErr;
    // The same Pronto code that stays raw for flipper becomes a parametric remote for LIRC without
    // being asked. Here --raw is the way out, where flipper has --parsed as the way in.
    const CChildResult lirc = Run({"convert", "-", "--to", "lirc"}, pronto.strOut);
    EXPECT_NE(lirc.strOut.find("SPACE_ENC|CONST_LENGTH"), std::string::npos) << lirc.strOut;
    EXPECT_NE(lirc.strErr.find("written as a parametric NEC1 remote: the protocol's timing, not the codes' own "
                               "(--raw keeps them)"),
              std::string::npos)
        << lirc.strErr;
}

TEST_F(RemoteCommands, AFileThatIsMissingOrMalformedIsAFailureNotAUsageError)
{
    // Twenty nested arrays with nothing inside are well-formed JSON but hold no remote.
    WriteText(Dir().File("deep.json"), std::string(20, '[') + std::string(20, ']'));
    WriteText(Dir().File("tv.ir"), "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: parsed\n"
                                   "protocol: NEC\naddress: 04 00 00 00\ncommand: 08 00 00 00\n");
    // The second word of each row has to be the file: the loop looks for it in the message.
    const std::vector<std::vector<std::string>> rows = {
        {"show", "missing.ir"},
        {"show", "deep.json"},
        {"analyze", "missing.ir"},
        {"analyze", "deep.json"},
        {"send", "missing.ir"},
        {"send", "deep.json", "Power"},
        {"convert", "missing.ir", "--to", "json"},
        {"convert", "deep.json", "--to", "json"},
    };
    for (const std::vector<std::string>& row : rows) {
        SCOPED_TRACE(row[0] + " " + row[1]);
        const CChildResult result = Run(row);
        // The arguments are in order and the file is at fault, hence 1 and not the 2 of a usage
        // error.
        EXPECT_EQ(result.nExit, 1) << result.strErr;
        EXPECT_NE(result.strErr.find(row[1]), std::string::npos) << result.strErr;
    }
    // show names a .ir file's remote by the file, as convert does.
    const CChildResult shown = Run({"show", "tv.ir"});
    EXPECT_EQ(shown.nExit, 0) << shown.strErr;
    // rfind from position 0 can match only at the very start, so this tests that the output begins
    // with the line. The name tv comes from tv.ir, as the entry itself names only its key.
    EXPECT_EQ(shown.strOut.rfind("remote tv: 1 key(s)\n", 0), 0u) << shown.strOut;
}

TEST_F(RemoteCommands, ABadKeyListOrKeyNameIsRefusedBeforeThePortIsOpened)
{
    // Port 99 does not exist: each of these ends before it would be tried.
    WriteText(Dir().File("bad.json"), "{\"remote\": ");
    // The exit code follows the cause: 2 where the arguments are wrong, such as a doubled name, a
    // list of nothing but commas and blanks, or a name the format cannot hold; 1 where a file is
    // missing or unreadable.
    const struct {
        std::vector<std::string> args;
        int nExit;
        const char* error;
    } rows[] = {
        {{"record", "tv.json", "--keys", "Power,Mute,Power"}, 2, "the key list names 'Power' twice"},
        {{"record", "tv.json", "--keys", ", ,"}, 2, "the key list is empty"},
        {{"record", "tv.json", "--keys-from", "missing.txt"}, 1, "cannot read missing.txt"},
        // A remote there that no format reads is a failure of the file.
        {{"record", "bad.json", "--keys", "Power"}, 1, "bad.json: no format could read it"},
        {{"learn", "--save", "bad.json", "--name", "Power"}, 1, "bad.json: no format could read it"},
        // A name the remote's format cannot hold would be found only after the key was learned.
        {{"record", "tv.lircd.conf", "--keys", "Power,Vol up"},
         2,
         "tv.lircd.conf: Vol up: a LIRC key name holds no blank"},
        {{"learn", "--save", "tv.lircd.conf", "--name", "#1"},
         2,
         "tv.lircd.conf: #1: a LIRC key name holds no blank or '#'"},
        {{"learn", "--save", "tv.ir", "--name", " Power"}, 2, "tv.ir: the key name ' Power' cannot be written"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        std::vector<std::string> args = {"--port", "99"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const CChildResult result = Run(args);
        EXPECT_EQ(result.nExit, row.nExit) << result.strErr;
        EXPECT_NE(result.strErr.find(row.error), std::string::npos) << result.strErr;
        // An attempt to open port 99 would be expected to show up as a message about the port. For
        // this check to work, no row's own error may contain the word "port".
        EXPECT_EQ(result.strErr.find("port"), std::string::npos) << result.strErr;
    }
}

TEST_F(RemoteCommands, ConvertReportsTheDutyCycleWhereverItIsLost)
{
    // The duty cycle is 0.5, unlike the 0.33 of the other remotes in these tests.
    WriteText(Dir().File("half.ir"), "Filetype: IR signals file\nVersion: 1\n#\nname: K\ntype: raw\n"
                                     "frequency: 40000\nduty_cycle: 0.500000\ndata: 2400 600 1200 600 600 45000\n");
    const struct {
        const char* format;
        bool bLost;
    } rows[] = {{"pronto", true},  {"broadlink", true}, {"sendir", true}, {"irremote", true}, {"esphome", true},
                {"tasmota", true}, {"mode2", true},     {"lirc", false},  {"json", false},    {"flipper", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        const CChildResult result = Run({"convert", "half.ir", "--to", row.format});
        ASSERT_EQ(result.nExit, 0) << result.strErr;
        // Compares finding the message with bLost, so a loss that goes unreported fails, and so
        // does a warning from a format that keeps the value.
        EXPECT_EQ(result.strErr.find("K: the duty cycle is not kept") != std::string::npos, row.bLost) << result.strErr;
    }
}

} // namespace
