// `irlearner decode` against LIRC's irsimreceive on one mode2 recording of
// 50,000 NEC frames (each duration jittered by up to 5 %, frames 120 ms
// apart), irsimreceive with a one-key NEC lircd.conf: frames decoded per
// second of processor time (and of wall time), the ratio, and the largest
// resident size of each. Target: irlearner at least 5 times the frames per
// second. Not a Google Benchmark: each program runs once on the same file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/PeerRun.h"
#include "ircode/protocols/Protocols.h"

namespace {

constexpr int kFrames = 50000;

// D=4 F=8 sent least significant bit first: LIRC's bits in time order.
constexpr const char* kLircdConf = R"(begin remote
  name  bench
  bits           16
  flags SPACE_ENC|CONST_LENGTH
  eps            30
  aeps          100
  header       9024  4512
  one           564  1692
  zero          564   564
  ptrail        564
  repeat       9024  2256
  pre_data_bits   16
  pre_data       0x20DF
  gap          108000
      begin codes
          KEY_POWER                0x10EF
      end codes
end remote
)";

bool WriteRecording(const std::string& path)
{
    ircode::CIrSignal signal;
    std::string error;
    if (!ircode::CProtocolSet::Shipped().Encode("NEC1", {{"D", 4}, {"F", 8}}, signal, error)) return false;
    std::vector<int> frame = signal.introUs;
    frame.back() = 120000;
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    unsigned seed = 12345;
    for (int k = 0; k < kFrames; ++k)
        for (size_t i = 0; i < frame.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const double jitter = i + 1 == frame.size() ? 1 : 0.95 + 0.1 * ((seed >> 8) & 0xFFFF) / 65535.0;
            std::fprintf(out, "%s %d\n", i % 2 ? "space" : "pulse", static_cast<int>(frame[i] * jitter));
        }
    return std::fclose(out) == 0;
}

struct CRun : CPeerRun {
    int nDecoded = 0;
};

CRun RunCounting(const std::vector<std::string>& argv, const std::string& outPath, const std::string& needle,
                 const std::string& cacheDir)
{
    CRun run;
    static_cast<CPeerRun&>(run) = RunPeer(argv, outPath, cacheDir);
    for (const std::string& line : run.lines)
        if (line.find(needle) != std::string::npos) ++run.nDecoded;
    return run;
}

void Print(const char* name, const CRun& run)
{
    std::printf("%-14s %6d frames decoded, %.3f s processor (%9.0f frames/s), %.3f s wall (%9.0f frames/s), "
                "max resident %ld KB\n",
                name, run.nDecoded, run.dCpuS, run.nDecoded / run.dCpuS, run.dWallS, run.nDecoded / run.dWallS,
                run.nMaxRssKb);
}

} // namespace

int main()
{
    char dirTemplate[] = "/tmp/irlearner-bench-decode.XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (!dir) return 1;
    const std::string base = dir;
    const std::string recording = base + "/nec.mode2", conf = base + "/nec.lircd.conf";
    if (!WriteRecording(recording) || !(std::ofstream(conf) << kLircdConf)) return 1;
    const CRun ours = RunCounting({IRLEARNER_CLI_PATH, "decode", recording}, base + "/ours.txt", ": NEC D=4 F=8", base);
    const CRun lirc = RunCounting({"/usr/bin/irsimreceive", conf, recording}, base + "/lirc.txt", "KEY_POWER", base);
    std::printf("mode2 recording of %d NEC frames (+-5 %% jitter)\n", kFrames);
    Print("irlearner", ours);
    if (!lirc.bOk || lirc.nDecoded == 0) {
        std::printf("irsimreceive   not run (install the Debian package lirc: scripts/setup.sh)\n");
    } else {
        Print("irsimreceive", lirc);
        const double ratio = (ours.nDecoded / ours.dCpuS) / (lirc.nDecoded / lirc.dCpuS);
        const double wallRatio = (ours.nDecoded / ours.dWallS) / (lirc.nDecoded / lirc.dWallS);
        std::printf("ratio irlearner / irsimreceive: %.2fx by processor time, %.2fx by wall time (target 5x: %s)\n",
                    ratio, wallRatio, ratio >= 5 ? "met" : "not met");
    }
    std::system(("rm -rf '" + base + "'").c_str());
    return ours.bOk ? 0 : 1;
}
