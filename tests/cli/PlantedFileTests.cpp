// Files a hostile neighbour plants where the command writes: links to a pipe
// or to nothing, links to a regular file kept elsewhere, a umask and a mode
// the user chose, temporaries a killed run left, and a full toggle store.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "ircode/formats/Format.h"
#include "tests/cli/CliFixture.h"

using namespace ircode;

namespace {

namespace fs = std::filesystem;

constexpr const char* kCode = "0000 006D 0000 0002 0155 00AA 0015 0E47\n";

class PlantedFiles : public CCliTest {
protected:
    void SetUp() override { WriteText(Dir().File("code.hex"), kCode); }
    std::vector<std::string> KeysOf(const std::string& file)
    {
        CRemote remote;
        CReadChoice choice;
        std::string error;
        EXPECT_TRUE(ReadAnyFormat(ReadText(Dir().File(file)), file, remote, choice, error)) << error;
        return remote.KeyNames();
    }
    static mode_t ModeOf(const std::string& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
};

// The umask of the test process for a scope (a child inherits it).
class CUmask {
public:
    explicit CUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~CUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

TEST_F(PlantedFiles, AnOutputLinkedToAPipeOrToNothingIsRefusedAndNothingIsWrittenThroughIt)
{
    ASSERT_EQ(::mkfifo(Dir().File("pipe").c_str(), 0600), 0);
    // A reader holds the pipe open, so that a write into it would succeed.
    const int reader = ::open(Dir().File("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_symlink(Dir().File("pipe"), Dir().File("to-pipe.json"));
    fs::create_symlink(Dir().File("nologin"), Dir().File("to-nothing.json"));
    for (const char* link : {"to-pipe.json", "to-nothing.json"}) {
        SCOPED_TRACE(link);
        const CChildResult result = Run({"convert", "code.hex", "--to", "json", "-o", link});
        EXPECT_EQ(result.nExit, 2) << result.strErr;
        EXPECT_NE(result.strErr.find("a link is written through only to a regular file"), std::string::npos)
            << result.strErr;
        EXPECT_TRUE(fs::is_symlink(Dir().File(link)));
    }
    char byte;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "the output went into the pipe";
    ::close(reader);
    EXPECT_FALSE(fs::exists(Dir().File("nologin")));

    // The descriptors and a device named as themselves are still written.
    const CChildResult toStdout = Run({"convert", "code.hex", "--to", "pronto", "-o", "/dev/stdout"});
    EXPECT_EQ(toStdout.nExit, 0) << toStdout.strErr;
    EXPECT_NE(toStdout.strOut.find("0000 006D"), std::string::npos) << toStdout.strOut;
    EXPECT_EQ(Run({"convert", "code.hex", "--to", "json", "-o", "/dev/null"}).nExit, 0);
}

// `--trace` is opened by the driver's own serial layer, as root when run
// with sudo: a link or a device is refused before the work, and a trace
// that stops being written fails the run that would have succeeded.
TEST_F(PlantedFiles, ATraceGoesIntoNoLinkOrDeviceAndALostOneFailsTheRun)
{
    WriteText(Dir().File("secret"), "root's own\n");
    fs::create_symlink(Dir().File("secret"), Dir().File("to-secret"));
    struct tagRow {
        const char* name;
        const char* pszTrace;
        const char* pszError;
    };
    static constexpr tagRow kRows[] = {
        {"a link", "to-secret", "--trace: cannot write to-secret: a link"},
        {"a device", "/dev/full", "--trace: cannot write /dev/full: not a regular file"},
    };
    for (const tagRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const CChildResult result = Run({"--trace", row.pszTrace, "convert", "code.hex", "--to", "pronto"});
        EXPECT_EQ(result.nExit, 2) << result.strErr;
        EXPECT_NE(result.strErr.find(row.pszError), std::string::npos) << result.strErr;
        EXPECT_EQ(result.strOut, "");
    }
    EXPECT_EQ(ReadText(Dir().File("secret")), "root's own\n");

    // No regular file takes a byte past the limit: the trace is lost mid-run.
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec", nullptr);
    std::vector<std::string> argv = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$@\"", "sh"};
    for (const std::string& arg : Command({"--trace", "trace.txt", "--port", sim->Path(), "detect"}))
        argv.push_back(arg);
    const CChildResult lost = RunChild(argv, Options());
    EXPECT_EQ(lost.nExit, 1) << lost.strErr;
    EXPECT_NE(lost.strErr.find("--trace: the trace in trace.txt is incomplete: " + std::string(std::strerror(EFBIG))),
              std::string::npos)
        << lost.strErr;
}

TEST_F(PlantedFiles, TheRemoteLockCreatesNothingThroughALink)
{
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    fs::create_symlink(Dir().File("nologin"), Dir().File("tv.json"));
    const CChildResult learn = Run({"--port", sim->Path(), "learn", "--save", "tv.json", "--name", "power"});
    EXPECT_NE(learn.nExit, 0);
    EXPECT_NE(learn.strErr.find("a link to nothing"), std::string::npos) << learn.strErr;
    EXPECT_FALSE(fs::exists(Dir().File("nologin")));
    EXPECT_TRUE(fs::is_symlink(Dir().File("tv.json")));

    ASSERT_EQ(::mkfifo(Dir().File("pipe").c_str(), 0600), 0);
    fs::create_symlink(Dir().File("pipe"), Dir().File("piped.json"));
    const CChildResult record = Run({"--port", sim->Path(), "record", "piped.json", "--keys", "KEY_POWER"}, "k\n");
    EXPECT_EQ(record.nExit, 2) << record.strErr;
    EXPECT_FALSE(record.bTimedOut);
}

// A remote or output kept elsewhere and linked into place gets the new
// content where it is kept, and the link stays.
TEST_F(PlantedFiles, ALinkToARegularFileIsWrittenThroughAndStaysALink)
{
    fs::create_directory(Dir().File("real"));
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    ASSERT_EQ(Run({"--port", sim->Path(), "learn", "--save", "real/tv.json", "--name", "power"}).nExit, 0);
    fs::create_symlink("real/tv.json", Dir().File("tv.json"));
    const CChildResult saved = Run({"--port", sim->Path(), "learn", "--save", "tv.json", "--name", "mute"});
    ASSERT_EQ(saved.nExit, 0) << saved.strErr;
    EXPECT_TRUE(fs::is_symlink(Dir().File("tv.json")));
    EXPECT_EQ(KeysOf("real/tv.json"), (std::vector<std::string>{"power", "mute"}));

    WriteText(Dir().File("real/out.hex"), "old\n");
    fs::create_symlink("real/out.hex", Dir().File("out.hex"));
    ASSERT_EQ(Run({"convert", "code.hex", "--to", "pronto", "-o", "out.hex"}).nExit, 0);
    EXPECT_TRUE(fs::is_symlink(Dir().File("out.hex")));
    EXPECT_EQ(ReadText(Dir().File("real/out.hex")).rfind("0000 006D", 0), 0u) << ReadText(Dir().File("real/out.hex"));
}

TEST_F(PlantedFiles, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    const CUmask mask(077);
    ASSERT_EQ(Run({"convert", "code.hex", "--to", "json", "-o", "new.json"}).nExit, 0);
    EXPECT_EQ(ModeOf(Dir().File("new.json")), 0600u);

    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    ASSERT_EQ(Run({"--port", sim->Path(), "learn", "--save", "tv.json", "--name", "power"}).nExit, 0);
    EXPECT_EQ(ModeOf(Dir().File("tv.json")), 0600u);
    for (const mode_t mode : {mode_t(0640), mode_t(0604)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(Dir().File("tv.json").c_str(), mode), 0);
        ASSERT_EQ(Run({"--port", sim->Path(), "learn", "--save", "tv.json", "--name", "power", "--replace"}).nExit, 0);
        EXPECT_EQ(ModeOf(Dir().File("tv.json")), mode);
        ASSERT_EQ(Run({"convert", "code.hex", "--to", "json", "-o", "tv.json"}).nExit, 0);
        EXPECT_EQ(ModeOf(Dir().File("tv.json")), mode);
    }
}

// A killed run's temporary goes on the next write; a live writer's (its
// lock held) and files of other names stay.
TEST_F(PlantedFiles, TheNextWriteRemovesTemporariesAKilledRunLeft)
{
    for (const char* name : {"out.json.aB3xY9", "out.json.live01", "out.json.bak", "out.json.aB3xY99"})
        WriteText(Dir().File(name), "{");
    const int live = ::open(Dir().File("out.json.live01").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ASSERT_EQ(Run({"convert", "code.hex", "--to", "json", "-o", "out.json"}).nExit, 0);
    EXPECT_FALSE(fs::exists(Dir().File("out.json.aB3xY9")));
    for (const char* kept : {"out.json.live01", "out.json.bak", "out.json.aB3xY99"})
        EXPECT_TRUE(fs::exists(Dir().File(kept))) << kept;
    ::close(live);
}

// A full store gives way by its least recently sent code, never the one
// just stored: an RC5 key that sorts first still alternates.
TEST_F(PlantedFiles, AFullToggleStoreDropsTheOldestCode)
{
    fs::create_directory(Dir().File("irlearner"));
    std::string state;
    for (int i = 0; i < 1000; ++i) state += "ZZ " + std::to_string(i) + "\t0\n";
    WriteText(Dir().File("irlearner/toggles"), state);
    const CChildResult rc5 = Run({"encode", "--format", "pronto", "RC5", "D=1", "F=2", "T=0"});
    ASSERT_EQ(rc5.nExit, 0);
    WriteText(Dir().File("rc5.hex"), rc5.strOut);
    const std::unique_ptr<CSimProcess> sim = StartSim(2, "nec");
    for (const char* note : {"RC5 toggle T=1", "RC5 toggle T=0", "RC5 toggle T=1"}) {
        const CChildResult sent = Run({"--port", sim->Path(), "send", "rc5.hex", "--seconds", "0.1"});
        ASSERT_EQ(sent.nExit, 0) << sent.strErr;
        EXPECT_NE(sent.strErr.find(note), std::string::npos) << sent.strErr;
    }
    const std::string after = ReadText(Dir().File("irlearner/toggles"));
    EXPECT_EQ(after.find("ZZ 0\t"), std::string::npos);
    EXPECT_NE(after.find("ZZ 999\t"), std::string::npos);
}

} // namespace
