// `irlearner decode` against LIRC's irsimreceive on one mode2 recording of
// 50,000 frames of twelve protocols in turn (each duration jittered by up to
// 10 %, frames 120 ms apart). irsimreceive reads a lircd.conf holding one
// remote per protocol, written by irlearner's own lircd.conf writer; a
// frame counts as decoded when the program names its protocol's key (ours:
// the .ir name, address and command the frame was built from). Prints
// frames per second of processor time and of wall time, the ratio and the
// largest resident size of each. Target: irlearner at least 5 times the
// frames per second. Each program runs once on the same file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/PeerRun.h"
#include "ircode/Remote.h"
#include "ircode/formats/Format.h"
#include "ircode/protocols/Protocols.h"

using namespace ircode;

namespace {

constexpr int kFrames = 50000;
constexpr int kFrameGapUs = 120000;

// A pulse-distance or pulse-width remote as lircd.conf states it
// (SPACE_ENC): microseconds; no header or trailer where 0. nBits 0: the
// protocol is one irlearner's lircd.conf writer states (RC5, RC6, NEC).
struct CSpaceEnc {
    int nHeaderPulse, nHeaderSpace, nOnePulse, nOneSpace, nZeroPulse, nZeroSpace, nTrail, nBits;
};

// One key per protocol: its .ir name, address and command, the text
// irlearner's decode prints for it, and its remote for irsimreceive.
struct CKeyRow {
    const char* pszProtocol;
    std::uint32_t nAddress, nCommand;
    const char* pszShown;
    CSpaceEnc lirc;
};

constexpr CKeyRow kKeys[] = {
    {"NEC", 0x04, 0x08, ".ir NEC address 0x04 command 0x08", {}},
    {"NECext", 0x7F02, 0xEB14, ".ir NECext address 0x7F02 command 0xEB14", {}},
    {"Samsung32", 0x07, 0x02, ".ir Samsung32 address 0x07 command 0x02", {4400, 4400, 550, 1650, 550, 550, 550, 32}},
    {"RC5", 0x00, 0x0C, ".ir RC5 address 0x00 command 0x0C", {}},
    {"RC5X", 0x05, 0x21, ".ir RC5X address 0x05 command 0x21", {}},
    {"RC6", 0x00, 0x0C, ".ir RC6 address 0x00 command 0x0C", {}},
    {"SIRC", 0x01, 0x15, ".ir SIRC address 0x01 command 0x15", {2400, 600, 1200, 600, 600, 600, 0, 12}},
    {"SIRC15", 0x1A, 0x4C, ".ir SIRC15 address 0x1A command 0x4C", {2400, 600, 1200, 600, 600, 600, 0, 15}},
    {"SIRC20", 0x0A1, 0x23, ".ir SIRC20 address 0xA1 command 0x23", {2400, 600, 1200, 600, 600, 600, 0, 20}},
    {"Kaseikyo",
     0x01200243,
     0x3D,
     ".ir Kaseikyo address 0x1200243 command 0x3D",
     {3456, 1728, 432, 1296, 432, 432, 432, 48}},
    {"RCA", 0x0F, 0x54, ".ir RCA address 0x0F command 0x54", {3680, 3680, 460, 1840, 460, 920, 460, 24}},
    {"Pioneer", 0xAA, 0x1C, ".ir Pioneer address 0xAA command 0x1C", {8500, 4225, 500, 1500, 500, 500, 500, 32}},
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

std::string LircName(const CKeyRow& row) { return std::string("KEY_") + row.pszProtocol; }

// The remote of a SPACE_ENC row, its one code read from the frame: each
// pair after the header is the nearer of one and zero, first bit highest.
std::string SpaceEncRemote(const CKeyRow& row, const std::vector<int>& frame, int carrierHz)
{
    const CSpaceEnc& r = row.lirc;
    const size_t first = r.nHeaderPulse ? 2 : 0;
    unsigned long long code = 0;
    for (int b = 0; b < r.nBits; ++b) {
        const int pulse = frame[first + 2 * size_t(b)], space = frame[first + 2 * size_t(b) + 1];
        const long one = std::labs(pulse - r.nOnePulse) + std::labs(std::min(space, 5000) - r.nOneSpace);
        const long zero = std::labs(pulse - r.nZeroPulse) + std::labs(std::min(space, 5000) - r.nZeroSpace);
        code = code << 1 | (one < zero ? 1 : 0);
    }
    char text[1024];
    std::snprintf(text, sizeof text,
                  "begin remote\n  name %s\n  bits %d\n  flags SPACE_ENC|CONST_LENGTH\n  eps 30\n  aeps 100\n"
                  "  header %d %d\n  one %d %d\n  zero %d %d\n  ptrail %d\n  gap %d\n  frequency %d\n"
                  "  begin codes\n    %s 0x%llX\n  end codes\nend remote\n",
                  row.pszProtocol, r.nBits, r.nHeaderPulse, r.nHeaderSpace, r.nOnePulse, r.nOneSpace, r.nZeroPulse,
                  r.nZeroSpace, r.nTrail, int(TotalUs(frame)), carrierHz, LircName(row).c_str(), code);
    return text;
}

// One frame of each key: what a single press sends, its last gap the
// recording's frame gap.
bool Frames(std::vector<std::vector<int>>& frames, std::string& conf)
{
    const CFormatRow* lirc = FindFormat("lirc");
    if (!lirc || !lirc->pfnWrite) return false;
    for (const CKeyRow& row : kKeys) {
        CIrSignal signal;
        std::string error;
        if (!CProtocolSet::Shipped().EncodeFlipper(row.pszProtocol, row.nAddress, row.nCommand, signal, error)) {
            std::fprintf(stderr, "%s: %s\n", row.pszProtocol, error.c_str());
            return false;
        }
        std::vector<int> frame = signal.introUs.empty() ? signal.repeatUs : signal.introUs;
        // One frame: a press of Sony or Pioneer sends several.
        const CSpaceEnc& r = row.lirc;
        if (r.nBits > 0)
            frame.resize(std::min(frame.size(), 2 * size_t(r.nBits + (r.nHeaderPulse ? 1 : 0) + (r.nTrail ? 1 : 0))));
        if (frame.size() % 2) frame.push_back(kFrameGapUs);
        frame.back() = kFrameGapUs;
        frames.push_back(frame);
        if (row.lirc.nBits > 0) {
            conf += SpaceEncRemote(row, frame, signal.nCarrierHz) + "\n";
            continue;
        }
        CRemote remote;
        remote.strName = row.pszProtocol;
        CRemoteKey key;
        key.named.strName = LircName(row);
        key.named.signal = signal;
        remote.keys.push_back(key);
        std::string text;
        CFormatNotes notes;
        if (!lirc->pfnWrite(remote, CWriteOptions{}, text, notes, error)) {
            std::fprintf(stderr, "%s: lircd.conf: %s\n", row.pszProtocol, error.c_str());
            return false;
        }
        conf += text + "\n";
    }
    return true;
}

bool WriteRecording(const std::string& path, const std::vector<std::vector<int>>& frames)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    unsigned seed = 12345;
    for (int k = 0; k < kFrames; ++k) {
        const std::vector<int>& frame = frames[size_t(k) % frames.size()];
        for (size_t i = 0; i < frame.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const double jitter = i + 1 == frame.size() ? 1 : 0.9 + 0.2 * ((seed >> 8) & 0xFFFF) / 65535.0;
            std::fprintf(out, "%s %d\n", i % 2 ? "space" : "pulse", static_cast<int>(frame[i] * jitter));
        }
    }
    return std::fclose(out) == 0;
}

// Ours: line N is signal N, decoded when its first fit names the key.
std::vector<int> CountOurs(const CPeerRun& run)
{
    std::vector<int> perKey(kKeyCount, 0);
    for (size_t i = 0; i < run.lines.size(); ++i) {
        const CKeyRow& row = kKeys[i % kKeyCount];
        const std::string& line = run.lines[i];
        const size_t first = line.find(';');
        if (line.substr(0, first).find(row.pszShown) != std::string::npos) ++perKey[i % kKeyCount];
    }
    return perKey;
}

// irsimreceive: a line per frame it recognised, naming the key.
std::vector<int> CountLirc(const CPeerRun& run)
{
    std::vector<int> perKey(kKeyCount, 0);
    for (const std::string& line : run.lines)
        for (size_t k = 0; k < kKeyCount; ++k)
            if (line.find(" " + LircName(kKeys[k]) + " ") != std::string::npos) ++perKey[k];
    return perKey;
}

int Sum(const std::vector<int>& v)
{
    int total = 0;
    for (int n : v) total += n;
    return total;
}

void Print(const char* name, const CPeerRun& run, int decoded)
{
    std::printf("%-14s %6d frames decoded, %.3f s processor (%9.0f frames/s), %.3f s wall (%9.0f frames/s), "
                "max resident %ld KB\n",
                name, decoded, run.dCpuS, decoded / run.dCpuS, run.dWallS, decoded / run.dWallS, run.nMaxRssKb);
}

} // namespace

int main()
{
    char dirTemplate[] = "/tmp/irlearner-bench-mixed.XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (!dir) return 1;
    const std::string base = dir;
    const std::string recording = base + "/mixed.mode2", confPath = base + "/mixed.lircd.conf";
    std::vector<std::vector<int>> frames;
    std::string conf;
    if (!Frames(frames, conf) || !WriteRecording(recording, frames) || !(std::ofstream(confPath) << conf)) return 1;
    const CPeerRun ours = RunPeer({IRLEARNER_CLI_PATH, "decode", recording}, base + "/ours.txt", base);
    const CPeerRun lirc = RunPeer({"/usr/bin/irsimreceive", confPath, recording}, base + "/lirc.txt", base);
    const std::vector<int> oursPerKey = CountOurs(ours), lircPerKey = CountLirc(lirc);
    std::printf("mode2 recording of %d frames of %zu protocols in turn (+-10 %% jitter)\n", kFrames, kKeyCount);
    std::printf("%-10s %9s %12s\n", "protocol", "irlearner", "irsimreceive");
    for (size_t k = 0; k < kKeyCount; ++k)
        std::printf("%-10s %9d %12d\n", kKeys[k].pszProtocol, oursPerKey[k], lircPerKey[k]);
    Print("irlearner", ours, Sum(oursPerKey));
    if (!lirc.bOk || Sum(lircPerKey) == 0) {
        std::printf("irsimreceive   not run (install the Debian package lirc: scripts/setup.sh)\n");
    } else {
        Print("irsimreceive", lirc, Sum(lircPerKey));
        const double ratio = (Sum(oursPerKey) / ours.dCpuS) / (Sum(lircPerKey) / lirc.dCpuS);
        const double wallRatio = (Sum(oursPerKey) / ours.dWallS) / (Sum(lircPerKey) / lirc.dWallS);
        std::printf("ratio irlearner / irsimreceive: %.2fx by processor time, %.2fx by wall time (target 5x: %s)\n",
                    ratio, wallRatio, ratio >= 5 ? "met" : "not met");
    }
    if (!std::getenv("IRLEARNER_BENCH_KEEP"))
        std::system(("rm -rf '" + base + "'").c_str());
    else
        std::printf("files kept in %s\n", base.c_str());
    return ours.bOk ? 0 : 1;
}
