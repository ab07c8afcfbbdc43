// Code keys: decode through the protocol engine, the repeat-form rows, the
// timing fingerprint and the packed durations.
#include "codedb/CodeKey.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "ircode/formats/KeySignal.h"

using namespace ircode;

namespace {

// Protocols whose frames are the same and whose repeats differ: a learned
// tap, a held key and a collection's entry of one button may decode to any
// of them. Each is keyed as the one on the right.
struct CRepeatForm {
    std::string_view member, keyedAs;
};
constexpr CRepeatForm kRepeatForms[] = {
    {"NEC", "NEC1"},       {"NEC2", "NEC1"},       {"NEC-f16", "NEC1-f16"},       {"NEC2-f16", "NEC1-f16"},
    {"NECx", "NECx1"},     {"NECx2", "NECx1"},     {"NECx-f16", "NECx1-f16"},     {"NECx2-f16", "NECx1-f16"},
    {"48-NEC", "48-NEC1"}, {"48-NEC2", "48-NEC1"}, {"NEC-Yamaha", "NEC1-Yamaha"}, {"RC5-7F-57", "RC5-7F"},
};

// The toggle flips from press to press; it says nothing of the button.
constexpr std::string_view kToggle = "T";

// A space this long ends a frame: the fingerprint looks at the first.
constexpr int kFrameGapUs = 10000;
// A frame shorter than this is a wake-up pulse or a glitch, not the code.
constexpr size_t kMinFrameDurations = 6;
// Sorted durations further apart than this ratio fall into different classes.
constexpr double kClassRatio = 1.25;
// A made key is remembered up to this many; then the memory starts afresh.
constexpr size_t kMaxRemembered = 200000;

std::string KeyText(std::string_view protocol, const std::vector<std::pair<std::string_view, long long>>& parameters,
                    size_t count)
{
    std::string text(RepeatFormOf(protocol));
    for (size_t i = 0; i < count; ++i) {
        if (parameters[i].first == kToggle) continue;
        text += ' ';
        text += parameters[i].first;
        text += '=';
        text += std::to_string(parameters[i].second);
    }
    return text;
}

// Each duration's class among the sorted distinct ones.
std::vector<int> Classes(const std::vector<int>& values)
{
    std::vector<int> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> bounds; // the first value of each class
    for (size_t i = 0; i < sorted.size(); ++i)
        if (i == 0 || sorted[i] > sorted[i - 1] * kClassRatio) bounds.push_back(sorted[i]);
    std::vector<int> classes;
    classes.reserve(values.size());
    for (int value : values)
        classes.push_back(static_cast<int>(std::upper_bound(bounds.begin(), bounds.end(), value) - bounds.begin()));
    return classes;
}

void PutVarint(std::string& out, std::uint64_t value)
{
    do {
        const auto byte = static_cast<unsigned char>(value & 0x7f);
        value >>= 7;
        out += static_cast<char>(byte | (value ? 0x80 : 0));
    } while (value);
}

bool GetVarint(std::string_view& in, std::uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

} // namespace

std::string_view RepeatFormOf(std::string_view protocol)
{
    for (const CRepeatForm& row : kRepeatForms)
        if (row.member == protocol) return row.keyedAs;
    return protocol;
}

bool CCodeKeyMaker::Decoded(const CIrSignal& signal, CCodeKey& key)
{
    m_protocols.DecodeFits(signal, m_fits);
    if (m_fits.empty()) return false;
    const CProtocolFit& fit = m_fits.front();
    key.strText = KeyText(fit.protocol, fit.parameters, fit.nParameters);
    key.bKeepSignal = fit.bPartial;
    return true;
}

bool CCodeKeyMaker::OfSignal(const CIrSignal& signal, CCodeKey& key)
{
    if (signal.IsEmpty()) return false;
    if (m_made.size() >= kMaxRemembered) m_made.clear();
    auto [it, added] = m_made.try_emplace(PackSignal(signal));
    if (added && !Decoded(signal, it->second)) it->second = CCodeKey{TimingFingerprint(signal), true};
    key = it->second;
    return true;
}

bool CCodeKeyMaker::OfFlipper(const std::string& protocol, const std::string& address, const std::string& command,
                              CCodeKey& key, std::string& error)
{
    if (m_made.size() >= kMaxRemembered) m_made.clear();
    const std::string asked = "\x01" + protocol + '\x01' + address + '\x01' + command;
    if (auto it = m_made.find(asked); it != m_made.end()) return key = it->second, true;
    std::uint32_t addressValue = 0, commandValue = 0;
    if (!ReadFlipperBytes(address, addressValue)) return error = "address '" + address + "' is not hex bytes", false;
    if (!ReadFlipperBytes(command, commandValue)) return error = "command '" + command + "' is not hex bytes", false;
    CIrSignal signal;
    if (!m_protocols.EncodeFlipper(protocol, addressValue, commandValue, signal, error)) return false;
    if (!Decoded(signal, key)) {
        // Nothing decodes what the protocol renders: keyed by its own name.
        std::string ours;
        std::map<std::string, long long> parameters;
        if (!CProtocolSet::FlipperToProtocol(protocol, addressValue, commandValue, ours, parameters, error))
            return false;
        std::vector<std::pair<std::string_view, long long>> list(parameters.begin(), parameters.end());
        key = CCodeKey{KeyText(ours, list, list.size()), false};
    }
    m_made.emplace(asked, key);
    return true;
}

bool CCodeKeyMaker::OfProtocol(const std::string& protocol, const std::map<std::string, long long>& parameters,
                               CCodeKey& key, std::string& error)
{
    std::string ours;
    if (!m_protocols.FindProtocol(protocol, ours, error)) return false;
    std::string asked = "\x02" + ours;
    for (const auto& [name, value] : parameters) asked += '\x02' + name + '=' + std::to_string(value);
    if (m_made.size() >= kMaxRemembered) m_made.clear();
    if (auto it = m_made.find(asked); it != m_made.end()) return key = it->second, true;
    CIrSignal signal;
    if (!m_protocols.Encode(ours, parameters, signal, error)) return false;
    if (!Decoded(signal, key)) {
        std::vector<std::pair<std::string_view, long long>> list(parameters.begin(), parameters.end());
        key = CCodeKey{KeyText(ours, list, list.size()), false};
    }
    m_made.emplace(asked, key);
    return true;
}

bool ParseCodeKey(std::string_view text, std::string& protocol, std::map<std::string, long long>& parameters)
{
    if (text.empty() || text[0] == '~') return false;
    size_t at = text.find(' ');
    protocol = std::string(text.substr(0, at));
    parameters.clear();
    while (at != std::string_view::npos) {
        const size_t start = at + 1;
        at = text.find(' ', start);
        const std::string_view word = text.substr(start, at == std::string_view::npos ? at : at - start);
        const size_t equals = word.find('=');
        if (equals == std::string_view::npos || equals == 0) return false;
        long long value = 0;
        if (std::sscanf(std::string(word.substr(equals + 1)).c_str(), "%lld", &value) != 1) return false;
        parameters[std::string(word.substr(0, equals))] = value;
    }
    return !protocol.empty();
}

std::string TimingFingerprint(const CIrSignal& signal)
{
    // Over the press as sent: where a learner split intro and repeat is its own choice.
    const std::vector<int> part = HeldDurations(signal, 1);
    // The first frame long enough to be a code, without its closing gap.
    size_t begin = 0, end = part.size();
    for (size_t start = 0; start < part.size();) {
        size_t stop = start;
        while (stop < part.size() && !(stop % 2 == 1 && part[stop] >= kFrameGapUs)) ++stop;
        if (stop - start >= kMinFrameDurations) {
            begin = start;
            end = stop;
            break;
        }
        start = stop + 1;
    }
    // Ending at a mark: a capture's last space is a gap or a stand-in.
    if ((end - begin) % 2 == 0 && end > begin) --end;
    std::vector<int> marks, spaces;
    for (size_t i = begin; i < end; ++i) ((i - begin) % 2 == 0 ? marks : spaces).push_back(part[i]);
    const std::vector<int> markClass = Classes(marks), spaceClass = Classes(spaces);
    std::string sequence;
    PutVarint(sequence, end - begin);
    for (size_t i = 0; i < markClass.size(); ++i) {
        PutVarint(sequence, static_cast<std::uint64_t>(markClass[i]));
        if (i < spaceClass.size()) PutVarint(sequence, static_cast<std::uint64_t>(spaceClass[i]));
    }
    char text[20];
    std::snprintf(text, sizeof text, "~%016" PRIx64, HashBytes(sequence));
    return text;
}

std::string PackSignal(const CIrSignal& signal)
{
    std::string out;
    out.reserve(8 + 2 * (signal.introUs.size() + signal.repeatUs.size() + signal.endingUs.size()));
    PutVarint(out, static_cast<std::uint64_t>(signal.nCarrierHz));
    PutVarint(out, static_cast<std::uint64_t>(signal.dDutyCycle * 1000 + 0.5));
    for (const std::vector<int>* part : {&signal.introUs, &signal.repeatUs, &signal.endingUs}) {
        PutVarint(out, part->size());
        for (int us : *part) PutVarint(out, static_cast<std::uint64_t>(us));
    }
    return out;
}

bool UnpackSignal(std::string_view bytes, CIrSignal& signal)
{
    signal = CIrSignal{};
    std::uint64_t value = 0;
    if (!GetVarint(bytes, value) || value > 1000000) return false;
    signal.nCarrierHz = static_cast<int>(value);
    if (!GetVarint(bytes, value) || value >= 1000) return false;
    signal.dDutyCycle = static_cast<double>(value) / 1000.0;
    for (std::vector<int>* part : {&signal.introUs, &signal.repeatUs, &signal.endingUs}) {
        std::uint64_t count = 0;
        if (!GetVarint(bytes, count) || count > bytes.size()) return false;
        part->reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!GetVarint(bytes, value) || value == 0 || value > 10000000) return false;
            part->push_back(static_cast<int>(value));
        }
    }
    return bytes.empty();
}

std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed)
{
    std::uint64_t hash = seed;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}
