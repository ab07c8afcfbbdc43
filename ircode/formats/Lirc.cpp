// LIRC's lircd.conf: one remote per carrier (a file holds several), each
// written as raw_codes (frequency, duty_cycle, gap, eps/aeps) or, where every
// key of it decodes to the same pulse-distance protocol, to RC5 or to RC6
// mode 0, as a parametric SPACE_ENC, RC5 or RC6 remote with begin codes.
// Reads raw_codes and the parametric SPACE_ENC, RC5 and RC6 forms, every
// remote of the file into one. Keeps names, carrier and duty, and the order
// within each carrier; holds one gap for each remote, no repeat split in
// raw_codes (the intro and one repeat frame are written), no learner code,
// comments or learn time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "ircode/TextScan.h"
#include "ircode/formats/FormatRows.h"
#include "ircode/formats/KeySignal.h"

namespace ircode {

namespace {

constexpr int kEps = 30;
constexpr int kAeps = 100;
constexpr int kMaxBits = 64;
constexpr int kDefaultCarrierHz = 38000;
constexpr int kDurationsPerLine = 6;

struct CPair {
    int nPulse = 0, nSpace = 0;
    bool IsSet() const { return nPulse > 0 || nSpace > 0; }
};

// A remote's parameters as the file states them.
struct CLircRemote {
    std::string strName;
    std::vector<std::string> flags;
    int nBits = 0, nPreBits = 0, nPostBits = 0;
    unsigned long long nPre = 0, nPost = 0, nToggleMask = 0, nRc6Mask = 0;
    CPair header, one, zero, repeat, pre, post;
    int nPtrail = 0, nPlead = 0, nGap = 0, nFrequency = kDefaultCarrierHz, nDuty = 0;
    bool bRaw = false;
    std::vector<std::pair<std::string, unsigned long long>> codes;
    std::vector<std::pair<std::string, std::vector<int>>> rawCodes;

    bool Has(std::string_view flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at >= line.size()) break;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool ReadNumber(std::string_view word, unsigned long long& value)
{
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) return ReadHex(word, ~0ULL, value);
    long long whole = 0;
    if (!ReadWhole(word, 0, kMaxDurationUs, whole)) return false;
    value = static_cast<unsigned long long>(whole);
    return true;
}

class CLircParser {
public:
    explicit CLircParser(std::string_view text) : m_cursor(text) {}

    // The next remote of the file; More() tells whether another follows it.
    bool Parse(CLircRemote& remote, std::string& error)
    {
        enum { Outside, InRemote, InCodes, InRaw, Done } state = m_bAnother ? InRemote : Outside;
        m_bAnother = false;
        std::string* rawName = nullptr;
        while (m_cursor.Next()) {
            std::string_view line = m_cursor.Line();
            line = TrimBlanks(line.substr(0, line.find('#')));
            if (line.empty()) continue;
            const std::vector<std::string_view> words = Words(line);
            if (words.size() > kMaxDurations) return Fail("too many values on one line", error);
            const std::string_view first = words[0];
            auto pair = [&](const char* what) { return words.size() == 2 && words[0] == "begin" && words[1] == what; };
            auto ends = [&](const char* what) { return words.size() == 2 && words[0] == "end" && words[1] == what; };
            if (state == Done) {
                if (!pair("remote")) return Fail("text after 'end remote'", error);
                m_bAnother = true;
                return true;
            }
            if (state == Outside) {
                if (!pair("remote")) return Fail("expected 'begin remote', found " + Quoted(line), error);
                state = InRemote;
                continue;
            }
            if (state == InCodes) {
                if (ends("codes")) {
                    state = InRemote;
                    continue;
                }
                unsigned long long code = 0;
                if (words.size() < 2 || !ReadNumber(words[1], code))
                    return Fail("expected 'NAME CODE' in begin codes, found " + Quoted(line), error);
                if (!AddName(remote, first, error)) return false;
                remote.codes.emplace_back(std::string(first), code);
                continue;
            }
            if (state == InRaw) {
                if (ends("raw_codes")) {
                    state = InRemote;
                    continue;
                }
                if (first == "name") {
                    if (words.size() != 2) return Fail("field 'name' takes one name", error);
                    if (!AddName(remote, words[1], error)) return false;
                    remote.rawCodes.emplace_back(std::string(words[1]), std::vector<int>{});
                    rawName = &remote.rawCodes.back().first;
                    continue;
                }
                if (!rawName) return Fail("durations before the first 'name' in raw_codes", error);
                std::vector<int>& durations = remote.rawCodes.back().second;
                for (std::string_view word : words) {
                    long long value = 0;
                    if (!ReadWhole(word, 1, kMaxDurationUs, value))
                        return Fail("raw code '" + *rawName + "': " + Quoted(word) + " is not a duration", error);
                    if (durations.size() >= kMaxDurations)
                        return Fail("raw code '" + *rawName + "': more than " + std::to_string(kMaxDurations) +
                                        " durations",
                                    error);
                    durations.push_back(static_cast<int>(value));
                }
                continue;
            }
            if (ends("remote")) {
                state = Done;
                continue;
            }
            if (pair("codes")) {
                state = InCodes;
                continue;
            }
            if (pair("raw_codes")) {
                state = InRaw;
                remote.bRaw = true;
                continue;
            }
            if (!ReadParameter(remote, words, error)) return false;
        }
        if (state == Outside) return Fail("no 'begin remote'", error);
        if (state != Done) return Fail("the file ends inside the remote (no 'end remote')", error);
        return true;
    }
    bool More() const { return m_bAnother; }
    std::string At() const { return m_cursor.At(); }

private:
    bool Fail(const std::string& why, std::string& error)
    {
        error = m_cursor.At() + why;
        return false;
    }

    bool AddName(CLircRemote& remote, std::string_view name, std::string& error)
    {
        if (name.size() > kMaxNameBytes) return Fail("a key name longer than " + std::to_string(kMaxNameBytes), error);
        if (remote.codes.size() + remote.rawCodes.size() >= kMaxKeys)
            return Fail("more than " + std::to_string(kMaxKeys) + " keys", error);
        return true;
    }

    bool ReadParameter(CLircRemote& remote, const std::vector<std::string_view>& words, std::string& error)
    {
        const std::string field(words[0]);
        auto values = [&](size_t count, std::vector<unsigned long long>& out) {
            out.clear();
            if (words.size() < 1 + count)
                return Fail("field '" + field + "' needs " + std::to_string(count) + " values", error);
            for (size_t i = 1; i <= count; ++i) {
                unsigned long long value = 0;
                if (!ReadNumber(words[i], value))
                    return Fail("field '" + field + "': " + Quoted(words[i]) + " is not a number", error);
                out.push_back(value);
            }
            return true;
        };
        std::vector<unsigned long long> v;
        auto asInt = [](unsigned long long value) {
            return static_cast<int>(std::min<unsigned long long>(value, kMaxDurationUs));
        };
        static const std::map<std::string, CPair CLircRemote::*> kPairs = {
            {"header", &CLircRemote::header}, {"one", &CLircRemote::one}, {"zero", &CLircRemote::zero},
            {"repeat", &CLircRemote::repeat}, {"pre", &CLircRemote::pre}, {"post", &CLircRemote::post},
        };
        static const std::map<std::string, int CLircRemote::*> kInts = {
            {"ptrail", &CLircRemote::nPtrail},
            {"plead", &CLircRemote::nPlead},
            {"gap", &CLircRemote::nGap},
            {"frequency", &CLircRemote::nFrequency},
            {"duty_cycle", &CLircRemote::nDuty},
            {"bits", &CLircRemote::nBits},
            {"pre_data_bits", &CLircRemote::nPreBits},
            {"post_data_bits", &CLircRemote::nPostBits},
        };
        static const std::map<std::string, unsigned long long CLircRemote::*> kMasks = {
            {"pre_data", &CLircRemote::nPre},
            {"post_data", &CLircRemote::nPost},
            {"toggle_bit_mask", &CLircRemote::nToggleMask},
            {"rc6_mask", &CLircRemote::nRc6Mask},
        };
        if (field == "name") {
            if (words.size() != 2 || words[1].size() > kMaxNameBytes) return Fail("field 'name' takes one name", error);
            remote.strName = std::string(words[1]);
        } else if (field == "flags") {
            if (words.size() != 2) return Fail("field 'flags' takes one list (A|B)", error);
            std::string_view list = words[1];
            while (!list.empty()) {
                const size_t bar = std::min(list.find('|'), list.size());
                remote.flags.emplace_back(list.substr(0, bar));
                list.remove_prefix(std::min(bar + 1, list.size()));
            }
        } else if (auto p = kPairs.find(field); p != kPairs.end()) {
            if (!values(2, v)) return false;
            remote.*(p->second) = CPair{asInt(v[0]), asInt(v[1])};
        } else if (auto i = kInts.find(field); i != kInts.end()) {
            if (!values(1, v)) return false; // a second gap value is LIRC's own
            remote.*(i->second) = asInt(v[0]);
        } else if (auto m = kMasks.find(field); m != kMasks.end()) {
            if (!values(1, v)) return false;
            remote.*(m->second) = v[0];
        }
        // Other parameters (eps, aeps, min_repeat, driver, ...) change nothing a signal holds.
        if (remote.nBits > kMaxBits || remote.nPreBits > kMaxBits || remote.nPostBits > kMaxBits)
            return Fail("field '" + field + "': at most " + std::to_string(kMaxBits) + " bits", error);
        if (remote.nFrequency > kMaxCarrierHz) return Fail("field 'frequency' is above 1 MHz", error);
        if (remote.nDuty > 100) return Fail("field 'duty_cycle' is above 100", error);
        return true;
    }

    CLineCursor m_cursor;
    bool m_bAnother = false; // the 'begin remote' of the next remote has been read
};

// Durations as LIRC sends them: pulses and spaces merged where two of a kind meet.
class CTrain {
public:
    void Pulse(int us) { Add(us, true); }
    void Space(int us) { Add(us, false); }
    void Pair(const CPair& pair)
    {
        Pulse(pair.nPulse);
        Space(pair.nSpace);
    }
    std::vector<int> m_us;
    int Total() const
    {
        long long sum = 0;
        for (int us : m_us) sum += us;
        return static_cast<int>(std::min<long long>(sum, kMaxDurationUs));
    }

private:
    void Add(int us, bool pulse)
    {
        if (us <= 0) return;
        const bool lastPulse = m_us.size() % 2 == 1;
        if (!m_us.empty() && lastPulse == pulse)
            m_us.back() = std::min(m_us.back() + us, kMaxDurationUs);
        else if (m_us.empty() && !pulse)
            return; // a train starts with a pulse
        else
            m_us.push_back(us);
    }
};

// Sends bits of value; done counts the bits of the frame sent before them,
// since rc6_mask names bits by their place in the whole frame.
void AddBits(CTrain& train, const CLircRemote& remote, unsigned long long value, int bits, int done)
{
    const bool reverse = remote.Has("REVERSE");
    const int frameBits = remote.nPreBits + remote.nBits + remote.nPostBits;
    for (int k = 0; k < bits; ++k) {
        const int bit = reverse ? k : bits - 1 - k;
        const bool one = (value >> bit) & 1;
        if (remote.Has("RC5") || remote.Has("RC6")) {
            // Biphase: a one is space then pulse, a zero pulse then space;
            // a bit in rc6_mask (RC6's trailer bit) lasts twice as long.
            const int place = frameBits - 1 - done - k;
            const int scale = place >= 0 && place < 64 && ((remote.nRc6Mask >> place) & 1) ? 2 : 1;
            if (one) {
                train.Space(scale * remote.one.nSpace);
                train.Pulse(scale * remote.one.nPulse);
            } else {
                train.Pulse(scale * remote.zero.nPulse);
                train.Space(scale * remote.zero.nSpace);
            }
        } else {
            train.Pair(one ? remote.one : remote.zero);
        }
    }
}

void EndWithGap(CTrain& train, const CLircRemote& remote)
{
    int gap = remote.nGap;
    if (remote.Has("CONST_LENGTH")) gap = std::max(remote.nGap - train.Total(), 1);
    if (gap <= 0) gap = 1;
    train.Space(gap);
}

bool BuildParametric(const CLircRemote& remote, unsigned long long code, CIrSignal& signal, std::string& error)
{
    if (!remote.Has("SPACE_ENC") && !remote.Has("RC5") && !remote.Has("RC6")) {
        error = "flags " + (remote.flags.empty() ? std::string("(none)") : remote.flags[0]) +
                ": only SPACE_ENC, RC5 and RC6 remotes are read";
        return false;
    }
    if (remote.nBits <= 0 || !remote.one.IsSet() || !remote.zero.IsSet()) {
        error = "a parametric remote needs bits, one and zero";
        return false;
    }
    CTrain frame;
    if (remote.header.IsSet()) frame.Pair(remote.header);
    frame.Pulse(remote.nPlead);
    if (remote.nPreBits) AddBits(frame, remote, remote.nPre, remote.nPreBits, 0);
    if (remote.pre.IsSet()) frame.Pair(remote.pre);
    AddBits(frame, remote, code, remote.nBits, remote.nPreBits);
    if (remote.post.IsSet()) frame.Pair(remote.post);
    if (remote.nPostBits) AddBits(frame, remote, remote.nPost, remote.nPostBits, remote.nPreBits + remote.nBits);
    frame.Pulse(remote.nPtrail);
    EndWithGap(frame, remote);
    signal.introUs = frame.m_us;
    if (remote.repeat.IsSet()) {
        CTrain again;
        again.Pair(remote.repeat);
        again.Pulse(remote.nPtrail);
        EndWithGap(again, remote);
        signal.repeatUs = again.m_us;
    }
    if (EndsWithMark(signal.introUs)) signal.introUs.push_back(1);
    return true;
}

// One remote's keys, added to result.
bool AddRemoteKeys(CLircRemote& remote, CRemote& result, std::string& error)
{
    const int hz = remote.nFrequency;
    const double duty = remote.nDuty > 0 && remote.nDuty < 100 ? remote.nDuty / 100.0 : 0;
    const size_t before = result.keys.size();
    const auto add = [&](CRemoteKey&& key) {
        if (result.IndexOf(key.Name()) >= 0) {
            error = "key '" + key.Name() + "' is in two remotes of the file";
            return false;
        }
        if (result.keys.size() >= kMaxKeys) {
            error = "more than " + std::to_string(kMaxKeys) + " keys";
            return false;
        }
        result.keys.push_back(std::move(key));
        return true;
    };
    for (auto& [name, durations] : remote.rawCodes) {
        CRemoteKey key;
        key.named.strName = name;
        if (durations.empty()) {
            error = "raw code '" + name + "' holds no durations";
            return false;
        }
        key.named.signal.nCarrierHz = hz;
        key.named.signal.dDutyCycle = duty;
        key.named.signal.introUs = std::move(durations);
        if (EndsWithMark(key.named.signal.introUs) && remote.nGap > 0) key.named.signal.introUs.push_back(remote.nGap);
        if (!add(std::move(key))) return false;
    }
    for (const auto& [name, code] : remote.codes) {
        CRemoteKey key;
        key.named.strName = name;
        if (!BuildParametric(remote, code, key.named.signal, error) || key.named.signal.IsEmpty()) {
            if (key.named.signal.IsEmpty()) error = "the remote's timing gives no pulse";
            error = "key '" + name + "': " + error;
            return false;
        }
        key.named.signal.nCarrierHz = hz;
        key.named.signal.dDutyCycle = duty;
        if (!add(std::move(key))) return false;
    }
    if (result.keys.size() == before) {
        error = "the remote " + (remote.strName.empty() ? std::string() : "'" + remote.strName + "' ") + "has no keys";
        return false;
    }
    return true;
}

// The name a remote written for one of several carriers has: NAME_36kHz.
std::string CarrierSuffix(int hz) { return hz == 0 ? "_unmodulated" : "_" + std::to_string((hz + 500) / 1000) + "kHz"; }

bool ReadLirc(std::string_view text, CRemote& result, std::string& error)
{
    CLircParser parser(text);
    bool first = true;
    do {
        CLircRemote remote;
        if (!parser.Parse(remote, error)) return false;
        if (first) {
            first = false;
            result.strName = remote.strName.empty() ? kDefaultRemoteName : remote.strName;
            // A remote split by carrier is read back under the name it had.
            const std::string suffix = CarrierSuffix(remote.nFrequency);
            if (parser.More() && result.strName.size() > suffix.size() &&
                result.strName.compare(result.strName.size() - suffix.size(), suffix.size(), suffix) == 0)
                result.strName.resize(result.strName.size() - suffix.size());
        }
        if (!AddRemoteKeys(remote, result, error)) return false;
    } while (parser.More());
    return true;
}

// Writing.

void AppendField(std::string& text, const char* field, const std::string& value)
{
    const std::string name = field;
    text += "  " + name + std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') + value + "\n";
}

std::string PairText(const CPair& pair) { return std::to_string(pair.nPulse) + " " + std::to_string(pair.nSpace); }

struct CKeySignal {
    const CRemoteKey* pKey;
    CIrSignal signal;
};

// A pulse-distance description that every key's frame fits: the header
// pair, bits of equal pulses with two space lengths, a trailing pulse, and
// the protocol's short repeat frame where it has one.
bool FitSpaceEnc(const std::vector<CKeySignal>& keys, CLircRemote& remote)
{
    auto near = [](int a, int b) { return std::abs(a - b) <= std::max(kAeps, b * kEps / 100); };
    const std::vector<int>& first = keys[0].signal.introUs;
    if (first.size() < 6 || first.size() % 2 != 0) return false;
    const int bits = static_cast<int>(first.size() / 2) - 2;
    if (bits < 1 || bits > kMaxBits) return false;
    remote.header = CPair{first[0], first[1]};
    remote.nPtrail = first[first.size() - 2];
    // Bit spaces: the shortest is zero, anything clearly longer is one.
    int shortest = first[3], longest = first[3];
    for (int b = 0; b < bits; ++b) {
        shortest = std::min(shortest, first[3 + 2 * b]);
        longest = std::max(longest, first[3 + 2 * b]);
    }
    if (near(longest, shortest)) longest = shortest * 3; // every bit the same: guess the other
    remote.zero = CPair{first[2], shortest};
    remote.one = CPair{first[2], longest};
    remote.nBits = bits;
    long long total = 0;
    for (int us : first) total += us;
    remote.nGap = static_cast<int>(std::min<long long>(total, kMaxDurationUs));
    remote.flags = {"SPACE_ENC", "CONST_LENGTH"};
    const std::vector<int>& repeat = keys[0].signal.repeatUs;
    if (repeat.size() == 4) remote.repeat = CPair{repeat[0], repeat[1]};
    for (const CKeySignal& each : keys) {
        const std::vector<int>& us = each.signal.introUs;
        if (us.size() != first.size() || !near(us[0], remote.header.nPulse) || !near(us[1], remote.header.nSpace))
            return false;
        unsigned long long code = 0;
        for (int b = 0; b < bits; ++b) {
            const int pulse = us[2 + 2 * b], space = us[3 + 2 * b];
            if (!near(pulse, remote.zero.nPulse)) return false;
            const bool one = near(space, remote.one.nSpace);
            if (!one && !near(space, remote.zero.nSpace)) return false;
            code = code << 1 | (one ? 1 : 0);
        }
        if (!near(us[us.size() - 2], remote.nPtrail)) return false;
        const std::vector<int>& again = each.signal.repeatUs;
        if (remote.repeat.IsSet()
                ? again.size() != 4 || !near(again[0], remote.repeat.nPulse) || !near(again[1], remote.repeat.nSpace)
                : !again.empty())
            return false;
        remote.codes.emplace_back(each.pKey->Name(), code);
    }
    // The description must give back every key's frames as they are.
    for (size_t k = 0; k < keys.size(); ++k) {
        CIrSignal again;
        std::string ignored;
        if (!BuildParametric(remote, remote.codes[k].second, again, ignored)) return false;
        const CIrSignal& was = keys[k].signal;
        if (again.introUs.size() != was.introUs.size() || again.repeatUs.size() != was.repeatUs.size()) return false;
        for (auto [a, b] : {std::pair{&again.introUs, &was.introUs}, std::pair{&again.repeatUs, &was.repeatUs}})
            if (*a != *b) return false;
    }
    return true;
}

// A biphase protocol as LIRC describes it, and its code from the decode.
struct CBiphaseRow {
    const char* pszProtocol;
    const char* pszFlag;
    int nBits, nHalfBitUs, nPleadUs;
    CPair header;
    unsigned long long nToggleMask, nRc6Mask;
    unsigned long long (*pfnCode)(long long d, long long f, long long t);
};

// RC5: the first start bit's pulse as plead, then 13 bits (the second start
// bit, which is the inverted seventh command bit, the toggle, 5 address and
// 6 command bits) of 889 us halves.
unsigned long long Rc5Code(long long d, long long f, long long t)
{
    return static_cast<unsigned long long>((((~f >> 6) & 1) << 12) | ((t & 1) << 11) | ((d & 31) << 6) | (f & 63));
}

// RC6 mode 0: the 6+2 unit leader as header, then 21 bits (start bit, 3 mode
// bits, the double-length toggle, 8 address and 8 command bits) of 444 us
// halves. RC6 sends a one pulse first, LIRC space first: the code is the
// frame's bits inverted.
unsigned long long Rc6Code(long long d, long long f, long long t)
{
    const unsigned long long bits = (1ULL << 20) | (static_cast<unsigned long long>(t & 1) << 16) |
                                    (static_cast<unsigned long long>(d & 255) << 8) |
                                    static_cast<unsigned long long>(f & 255);
    return ~bits & 0x1FFFFF;
}

constexpr CBiphaseRow kBiphaseRows[] = {
    {"RC5", "RC5", 13, 889, 889, {}, 0x800, 0, Rc5Code},
    {"RC6", "RC6", 21, 444, 0, {6 * 444, 2 * 444}, 1ULL << 16, 1ULL << 16, Rc6Code},
};

const CBiphaseRow* FindBiphase(const std::string& protocol)
{
    for (const CBiphaseRow& row : kBiphaseRows)
        if (protocol == row.pszProtocol) return &row;
    return nullptr;
}

bool FitBiphase(const CBiphaseRow& row, const std::vector<CKeySignal>& keys, const std::vector<CProtocolMatch>& matches,
                CLircRemote& remote)
{
    remote.flags = {row.pszFlag, "CONST_LENGTH"};
    remote.nBits = row.nBits;
    remote.one = remote.zero = CPair{row.nHalfBitUs, row.nHalfBitUs};
    remote.nPlead = row.nPleadUs;
    remote.header = row.header;
    remote.nToggleMask = row.nToggleMask;
    remote.nRc6Mask = row.nRc6Mask;
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::map<std::string, long long>& p = matches[k].parameters;
        const auto value = [&](const char* name) {
            const auto it = p.find(name);
            return it == p.end() ? 0LL : it->second;
        };
        const unsigned long long code = row.pfnCode(value("D"), value("F"), value("T"));
        remote.codes.emplace_back(keys[k].pKey->Name(), code);
        const std::vector<int>& frame =
            keys[k].signal.introUs.empty() ? keys[k].signal.repeatUs : keys[k].signal.introUs;
        if (k == 0) remote.nGap = static_cast<int>(std::min<long long>(TotalUs(frame), kMaxDurationUs));
        CIrSignal again;
        std::string ignored;
        if (!BuildParametric(remote, code, again, ignored) || again.introUs != frame) return false;
    }
    return !keys.empty();
}

// One remote of keys that share a carrier (the first key's is written).
void WriteOneRemote(const std::vector<CKeySignal>& keys, const std::string& name, const CWriteOptions& options,
                    const CFormatNotes& gapNotes, std::string& text, CFormatNotes& notes)
{
    const CProtocolSet& protocols = ProtocolsOf(options);
    const CIrSignal& lead = keys[0].signal;
    // Parametric where every key decodes to one protocol and the description fits them all.
    CLircRemote parametric;
    bool useParametric = !options.bRawOnly;
    std::string protocol;
    bool toggles = false;
    // The description is fitted to the protocol's own frames (the decode
    // encoded again), which it must give back exactly; a capture's jitter
    // stays out of it.
    std::vector<CKeySignal> ideal;
    std::vector<CProtocolMatch> matches;
    for (size_t k = 0; k < keys.size() && useParametric; ++k) {
        const std::optional<CProtocolMatch> match = DecodeKey(*keys[k].pKey, protocols);
        if (match) matches.push_back(*match);
        useParametric = match && (protocol.empty() || match->strProtocol == protocol);
        if (!useParametric) break;
        protocol = match->strProtocol;
        toggles = toggles || match->bHasToggle;
        CKeySignal clean{keys[k].pKey, {}};
        std::string ignored;
        useParametric = protocols.Encode(match->strProtocol, match->parameters, clean.signal, ignored);
        ideal.push_back(std::move(clean));
    }
    const CBiphaseRow* biphase = FindBiphase(protocol);
    useParametric =
        useParametric && (biphase ? FitBiphase(*biphase, ideal, matches, parametric) : FitSpaceEnc(ideal, parametric));
    text += "begin remote\n\n";
    AppendField(text, "name", name);
    if (useParametric) {
        AppendField(text, "bits", std::to_string(parametric.nBits));
        std::string flags;
        for (const std::string& flag : parametric.flags) flags += (flags.empty() ? "" : "|") + flag;
        AppendField(text, "flags", flags);
    } else {
        AppendField(text, "flags", "RAW_CODES");
    }
    AppendField(text, "eps", std::to_string(kEps));
    AppendField(text, "aeps", std::to_string(kAeps));
    if (useParametric) {
        if (parametric.header.IsSet()) AppendField(text, "header", PairText(parametric.header));
        AppendField(text, "one", PairText(parametric.one));
        AppendField(text, "zero", PairText(parametric.zero));
        if (parametric.nPlead) AppendField(text, "plead", std::to_string(parametric.nPlead));
        if (parametric.nPtrail) AppendField(text, "ptrail", std::to_string(parametric.nPtrail));
        if (parametric.repeat.IsSet()) AppendField(text, "repeat", PairText(parametric.repeat));
        if (toggles) {
            char mask[32];
            std::snprintf(mask, sizeof mask, "0x%llX", parametric.nToggleMask);
            AppendField(text, "toggle_bit_mask", mask);
        }
        if (parametric.nRc6Mask) {
            char mask[32];
            std::snprintf(mask, sizeof mask, "0x%llX", parametric.nRc6Mask);
            AppendField(text, "rc6_mask", mask);
        }
    }
    AppendField(text, "frequency", std::to_string(lead.nCarrierHz));
    if (lead.dDutyCycle > 0)
        AppendField(text, "duty_cycle",
                    std::to_string(std::clamp(static_cast<int>(std::lround(lead.dDutyCycle * 100)), 1, 99)));
    int gap = 0;
    if (useParametric) {
        gap = parametric.nGap;
    } else {
        for (const CKeySignal& each : keys) {
            const std::vector<int> held = HeldDurations(each.signal, 1);
            gap = std::max(gap, held.back());
        }
    }
    AppendField(text, "gap", std::to_string(gap));
    for (const CKeySignal& each : keys) {
        if (each.signal.nCarrierHz != lead.nCarrierHz)
            notes.Add(each.pKey->Name(), "its carrier (" + std::to_string(each.signal.nCarrierHz) + " Hz) is written " +
                                             std::to_string(lead.nCarrierHz) + " Hz, its remote's");
        if (!useParametric && each.signal.HasRepeat())
            notes.Add(each.pKey->Name(), "the repeat split is not kept (intro and one repeat written)");
        if (!useParametric && HeldDurations(each.signal, 1).back() != gap)
            notes.Add(each.pKey->Name(), "its final gap (" + std::to_string(HeldDurations(each.signal, 1).back()) +
                                             " us) is not kept: the remote has one gap");
    }
    if (!useParametric)
        for (const CKeySignal& each : keys)
            for (const std::string& line : gapNotes.lines)
                if (line.rfind(each.pKey->Name() + ": ", 0) == 0) notes.lines.push_back(line);
    if (useParametric)
        notes.lines.push_back("written as a parametric " + protocol +
                              " remote: the protocol's timing, not the codes' own (--raw keeps them)");
    if (useParametric) {
        text += "\n  begin codes\n";
        for (const auto& [key, code] : parametric.codes) {
            char value[32];
            std::snprintf(value, sizeof value, " 0x%0*llX\n", (parametric.nBits + 3) / 4, code);
            text += "    " + key + std::string(key.size() < 24 ? 24 - key.size() : 0, ' ') + value;
        }
        text += "  end codes\n\nend remote\n";
        return;
    }
    text += "\n  begin raw_codes\n";
    for (const CKeySignal& each : keys) {
        text += "\n    name " + each.pKey->Name() + "\n";
        std::vector<int> held = HeldDurations(each.signal, 1);
        held.pop_back(); // the gap is the remote's
        for (size_t i = 0; i < held.size(); ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%s%7d", i % kDurationsPerLine == 0 ? "      " : " ", held[i]);
            text += number;
            if (i % kDurationsPerLine == kDurationsPerLine - 1 || i + 1 == held.size()) text += "\n";
        }
    }
    text += "\n  end raw_codes\n\nend remote\n";
}

// Keys whose carriers a receiver would tell apart go to remotes of their own.
// A learned carrier varies by about a percent between presses; 36, 38 and
// 40 kHz are 5 % apart.
bool SameCarrier(int a, int b) { return (a == 0) == (b == 0) && std::abs(a - b) * 1000 <= 25 * std::max(a, b); }

bool WriteLirc(const CRemote& remote, const CWriteOptions& options, std::string& text, CFormatNotes& notes,
               std::string& error)
{
    if (remote.keys.empty()) {
        error = "a lircd.conf remote needs at least one key";
        return false;
    }
    const CProtocolSet& protocols = ProtocolsOf(options);
    std::vector<std::vector<CKeySignal>> groups;
    CFormatNotes gapNotes;
    for (const CRemoteKey& key : remote.keys) {
        if (!NameFits(key.Name(), error)) return false;
        if (key.Name().find_first_of(" \t#") != std::string::npos) {
            error = key.Name() + ": a LIRC key name holds no blank or '#'";
            return false;
        }
        CKeySignal each{&key, {}};
        if (!SignalWithGap(key, protocols, each.signal, gapNotes, error)) {
            error = key.Name() + ": " + error;
            return false;
        }
        auto group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<CKeySignal>& keys) {
            return SameCarrier(keys[0].signal.nCarrierHz, each.signal.nCarrierHz);
        });
        if (group == groups.end()) group = groups.insert(groups.end(), std::vector<CKeySignal>{});
        group->push_back(std::move(each));
    }
    std::string name = remote.strName.empty() ? kDefaultRemoteName : remote.strName;
    for (char& ch : name)
        if (ch == ' ' || ch == '\t' || ch == '#') ch = '_';
    if (!remote.strName.empty() && name != remote.strName)
        notes.lines.push_back("the remote's name '" + remote.strName + "' is written '" + name +
                              "' (a LIRC name holds no blank or '#')");
    text = "# written by irlearner\n";
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g) text += "\n";
        const int hz = groups[g][0].signal.nCarrierHz;
        WriteOneRemote(groups[g], groups.size() > 1 ? name + CarrierSuffix(hz) : name, options, gapNotes, text, notes);
    }
    if (groups.size() > 1) {
        std::string names;
        for (const std::vector<CKeySignal>& keys : groups)
            names += (names.empty() ? "" : ", ") + name + CarrierSuffix(keys[0].signal.nCarrierHz);
        notes.lines.push_back("the keys have " + std::to_string(groups.size()) +
                              " carriers: written as one remote for each (" + names + ")");
    }
    return true;
}

int SniffLirc(std::string_view text, std::string& why)
{
    CLineCursor cursor(text);
    while (cursor.Next()) {
        std::string_view line = cursor.Line();
        line = TrimBlanks(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::vector<std::string_view> words = Words(line);
        if (words.size() == 2 && words[0] == "begin" && words[1] == "remote") {
            why = "its first line is 'begin remote'";
            return 2;
        }
        return 0;
    }
    return 0;
}

} // namespace

const CFormatRow kLircRow = {
    "lirc",
    ".lircd.conf .conf",
    "LIRC lircd.conf remote (raw_codes, or parametric SPACE_ENC, RC5 or RC6)",
    "the repeat split in raw_codes, per-key gaps (one per remote; each carrier gets a remote of its own), "
    "the learner's code, "
    "comments and the learn time; a parametric remote has the protocol's timing, not the capture's",
    SniffLirc,
    ReadLirc,
    WriteLirc,
};

} // namespace ircode
