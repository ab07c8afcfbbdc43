// The built-in signal set, from public protocol timings, and signal text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>

#include "sim/Signal.h"

#include "ircode/formats/Format.h"

using namespace ircode;

namespace {

constexpr int kDefaultCarrierHz = 38000;
constexpr double kDefaultDuty = 0.33;

// A frame that must start every periodUs: its last duration (a mark) gets the
// gap that fills the period.
std::vector<int> Framed(std::vector<int> frame, int periodUs)
{
    const int length = std::accumulate(frame.begin(), frame.end(), 0);
    frame.push_back(periodUs - length);
    return frame;
}

void AppendBitsLsbFirst(std::vector<int>& frame, unsigned value, int bits, int mark, int zeroSpace, int oneSpace)
{
    for (int i = 0; i < bits; ++i) {
        frame.push_back(mark);
        frame.push_back((value >> i) & 1 ? oneSpace : zeroSpace);
    }
}

std::vector<int> NecFrame(unsigned address, unsigned command)
{
    std::vector<int> frame = {9000, 4500};
    const unsigned word = (address & 0xFF) | (~address & 0xFF) << 8 | (command & 0xFF) << 16 | (~command & 0xFF) << 24;
    AppendBitsLsbFirst(frame, word, 32, 560, 560, 1690);
    frame.push_back(560); // stop mark
    return frame;
}

CHeldKey Named(const char* name, int carrierHz, std::vector<int> intro, std::vector<int> repeat = {}, int repeats = 0)
{
    CHeldKey key;
    key.strName = name;
    key.signal.nCarrierHz = carrierHz;
    key.signal.dDutyCycle = kDefaultDuty;
    key.signal.introUs = std::move(intro);
    key.signal.repeatUs = std::move(repeat);
    key.nRepeats = repeats;
    return key;
}

// A frame sent `copies` times while the key is held: once as the intro, then
// as the repeat part.
CHeldKey Copies(const char* name, int carrierHz, const std::vector<int>& frame, int copies)
{
    if (copies <= 0) return Named(name, carrierHz, {});
    return Named(name, carrierHz, frame, frame, copies - 1);
}

// An air-conditioner style frame of 27 bytes: 218 pairs, sent once.
CHeldKey LongFrame()
{
    std::vector<int> frame = {3400, 1700};
    for (unsigned i = 0; i < 27; ++i) AppendBitsLsbFirst(frame, (i * 0x5B + 0x23) & 0xFF, 8, 430, 430, 1300);
    frame.push_back(430);
    frame.push_back(20000);
    return Named("long", kDefaultCarrierHz, frame);
}

// Sixteen durations 25 % apart, every one used as a mark and as a space.
CHeldKey ManyDurations()
{
    std::vector<int> levels;
    // 30 % apart from 500 us up: far enough that no grouping chains two levels,
    // although a mark counts one carrier period more than a space.
    for (int j = 0; j < 17; ++j) levels.push_back(int(std::lround(500 * std::pow(1.3, j))));
    // Sixteen levels once each (about 110 ms), the seventeenth's place taken
    // by the gap to the next frame, one frame every 150 ms.
    const std::vector<int> frame = Framed(std::vector<int>(levels.begin(), levels.end() - 1), 150000);
    return Copies("many-durations", kDefaultCarrierHz, frame, 2);
}

} // namespace

namespace Signals {

std::vector<std::string> Names()
{
    return {"nec", "nec-single", "rc5", "sony12", "unmodulated", "long", "many-durations"};
}

bool Find(const std::string& name, CHeldKey& key)
{
    if (name == "nec") {
        key = NecHeld(0x00, 0x45, 3);
    } else if (name == "nec-single") {
        key = NecHeld(0x00, 0x45, 0);
        key.strName = name;
    } else if (name == "rc5") {
        key = Rc5Held(0x05, 0x0C, 3);
    } else if (name == "sony12") {
        key = Sony12Held(0x01, 0x15, 3);
    } else if (name == "unmodulated") {
        key = NecHeld(0x04, 0x08, 2);
        key.strName = name;
        key.signal.nCarrierHz = 0;
    } else if (name == "long") {
        key = LongFrame();
    } else if (name == "many-durations") {
        key = ManyDurations();
    } else {
        return false;
    }
    return true;
}

CHeldKey NecHeld(unsigned address, unsigned command, int repeats)
{
    constexpr int kPeriodUs = 108000;
    return Named("nec", kDefaultCarrierHz, Framed(NecFrame(address, command), kPeriodUs),
                 Framed({9000, 2250, 560}, kPeriodUs), repeats);
}

// Bi-phase: a one is a half-bit of space then a half-bit of mark, a zero the
// other way round; the space before the first start bit is idle line.
CHeldKey Rc5Held(unsigned address, unsigned command, int copies)
{
    constexpr int kHalfUs = 889, kPeriodUs = 114000;
    const unsigned bits = 1u << 13 | (command < 64 ? 1u << 12 : 0) | (address & 0x1F) << 6 | (command & 0x3F);
    std::vector<bool> levels; // true: mark, one entry a half-bit
    for (int i = 13; i >= 0; --i) {
        const bool one = (bits >> i) & 1;
        levels.push_back(!one);
        levels.push_back(one);
    }
    std::vector<int> frame;
    bool level = true;
    for (std::size_t i = levels[0] ? 0 : 1; i < levels.size(); ++i) {
        if (!frame.empty() && levels[i] == level) {
            frame.back() += kHalfUs;
        } else {
            frame.push_back(kHalfUs);
            level = levels[i];
        }
    }
    if (!level) frame.pop_back(); // a trailing space joins the gap
    return Copies("rc5", 36000, Framed(frame, kPeriodUs), copies);
}

CHeldKey Sony12Held(unsigned address, unsigned command, int copies)
{
    constexpr int kPeriodUs = 45000;
    std::vector<int> frame = {2400, 600};
    const unsigned word = (command & 0x7F) | (address & 0x1F) << 7;
    for (int i = 0; i < 12; ++i) {
        frame.push_back((word >> i) & 1 ? 1200 : 600);
        frame.push_back(600);
    }
    frame.pop_back(); // the last bit's space is the gap
    return Copies("sony12", 40000, Framed(frame, kPeriodUs), copies);
}

CHeldKey WithJitter(const CHeldKey& key, double percent, unsigned seed)
{
    CHeldKey out = key;
    out.signal.introUs = key.HeldUs();
    out.signal.repeatUs.clear();
    out.nRepeats = 0;
    std::mt19937 random(seed); // the engine's sequence is fixed by the standard
    for (int& d : out.signal.introUs) {
        const double u = double(random()) / double(std::mt19937::max()) * 2 - 1;
        d = std::max(1, int(std::lround(d * (1 + u * percent / 100))));
    }
    return out;
}

bool Parse(const std::string& text, CHeldKey& out, std::string& error)
{
    CRemote remote;
    if (!ReadFormat(*FindFormat("durations"), text, remote, error)) return false;
    if (remote.keys.size() != 1) {
        error = "one signal, not " + std::to_string(remote.keys.size());
        return false;
    }
    CHeldKey parsed = Named("", kDefaultCarrierHz, {});
    const double duty = parsed.signal.dDutyCycle;
    parsed.signal = remote.keys[0].Signal();
    if (parsed.signal.dDutyCycle <= 0) parsed.signal.dDutyCycle = duty;
    out = parsed;
    return true;
}

} // namespace Signals
