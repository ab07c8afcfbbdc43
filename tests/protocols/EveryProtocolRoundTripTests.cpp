// Every decodable protocol of the shipped file, two codes each, decoded back:
// from the held key as sent, clean and jittered, and from the code the device
// model learns of it at each sample rate. Known failures are listed with why.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ircode/protocols/Protocols.h"
#include "tests/protocols/ModelLearn.h"
#include "tests/support/DecodeNaming.h"

using namespace ircode;

namespace {

constexpr int kCodesPerProtocol = 2;
constexpr int kRepeats = 3;
constexpr double kJitterPercent = 10;
constexpr int kRates[] = {1, 2, 3};

// The checks a protocol's codes go through, as bits of a mask.
enum : unsigned {
    kRendered = 1,     // no code of it encodes
    kClean = 2,        // the held key as sent
    kJittered = 4,     // the held key, every duration off by up to 10 %
    kLearnedRate1 = 8, // learned by the device model at sample rate 1
    kLearnedRate2 = 16,
    kLearnedRate3 = 32,
};
constexpr unsigned kLearned = kLearnedRate1 | kLearnedRate2 | kLearnedRate3;

struct CKnownFailure {
    const char* name;
    unsigned nFails; // exactly the checks that fail today
    const char* reason;
};

// Kept exact: a protocol that starts to pass a check, or fails another one,
// fails the test, so that the list says what is true.
constexpr unsigned kAll = kClean | kJittered | kLearned;
constexpr unsigned kRates12 = kLearnedRate1 | kLearnedRate2;
constexpr CKnownFailure kKnownFailures[] = {
    // The decoder's limits.
    {"Humax 4Phase", kAll, "decoder: the closest-symbol choice fails where a gap merges two symbols' gaps"},
    {"arctech", kAll, "decoder: a field of width (D-1):4 is not solved for"},
    {"arctech-38", kAll, "decoder: a field of width (D-1):4 is not solved for"},
    {"B&O", kAll, "decoder: assignments inside the symbols are not followed"},
    {"B&O repeat", kAll, "decoder: assignments inside the symbols are not followed"},
    {"Barco", kAll, "decoder: unmodulated flashes under 100 us are taken as receiver glitches"},
    {"Revox", kAll, "decoder: unmodulated flashes under 100 us are taken as receiver glitches"},
    {"Jerrold", kAll, "decoder: unmodulated flashes under 100 us are taken as receiver glitches"},
    {"Archer", kAll, "decoder: unmodulated flashes under 100 us are taken as receiver glitches"},
    {"pid-0001", kAll, "decoder: unmodulated flashes under 100 us are taken as receiver glitches"},
    {"pid-0004", kAll, "decoder: unmodulated flashes under 100 us are taken as receiver glitches"},
    {"Eufy", kAll, "decoder, not investigated: no fit of the clean code"},
    {"GwtS", kAll, "decoder, not investigated: no fit of the clean code"},
    {"Lutron", kAll, "decoder, not investigated: no fit of the clean code"},
    {"Rs200", kAll, "decoder, not investigated: no fit of the clean code"},
    {"RC5x", kJittered, "decoder: 10 % jitter reaches the protocol's own 10 % tolerance"},
    {"CanalSat", kJittered, "decoder, not investigated: no fit under 10 % jitter"},
    {"Amino", kJittered, "decoder, not investigated: no fit under 10 % jitter"},
    {"Amino-56", kJittered, "decoder, not investigated: no fit under 10 % jitter"},
    {"TDC-56", kJittered, "decoder, not investigated: no fit under 10 % jitter"},
    {"Sejin-1-38", kJittered, "decoder, not investigated: no fit under 10 % jitter"},
    {"Sejin-1-56", kJittered, "decoder, not investigated: no fit under 10 % jitter"},
    {"PCTV", kJittered, "decoder, not investigated: no fit under 10 % jitter"},
    // The 16 gap symbols are 136 us apart: jitter and the learner's sample
    // ticks move a gap to its neighbour's symbol.
    {"XMP", kJittered | kLearned, "decoder and learner: gap symbols closer than the jitter and the sampling"},
    {"XMP-1", kJittered | kLearned, "decoder and learner: gap symbols closer than the jitter and the sampling"},
    {"XMP-2", kJittered | kLearned, "decoder and learner: gap symbols closer than the jitter and the sampling"},
    {"XMPff", kJittered | kLearned, "decoder and learner: gap symbols closer than the jitter and the sampling"},
    {"XMPff-1", kJittered | kLearned, "decoder and learner: gap symbols closer than the jitter and the sampling"},
    {"XMPff-2", kJittered | kLearned, "decoder and learner: gap symbols closer than the jitter and the sampling"},
    {"Velodyne", kJittered | kLearned, "decoder and learner: gap symbols closer than the jitter and the sampling"},
    // Protocol ambiguity.
    {"Zenith5", kAll, "ambiguity: F's range 0..255 is wider than the 5 bits sent"},
    {"Zenith6", kAll, "ambiguity: F's range 0..255 is wider than the 6 bits sent"},
    {"Pioneer-2Part", kLearned, "learner: the learned code repeats the first frame (D0, F0), not the second (D, F)"},
    {"F12-0", kLearned, "ambiguity: the learned frame pair reads as F12x"},
    {"DirecTV_P1", kLearned, "ambiguity: the learned code reads as DirecTV_3FG"},
    {"DirecTV_P3", kLearned, "ambiguity: the learned code reads as DirecTV_3FG"},
    {"DirecTV_P5", kLearned, "ambiguity: the learned code reads as DirecTV_3FG"},
    // The learner's analysis reshapes the signal.
    {"NEC-f16", kLearned, "learner: a lone frame's last bits are split off as a repeat part"},
    {"NEC-Yamaha", kLearned, "learner: a lone frame's last bits are split off as a repeat part"},
    {"NECx-f16", kLearned, "learner: a lone frame's last bits are split off as a repeat part"},
    {"NECx", kLearned, "learner: a lone frame comes back reshaped and reads as NECx2"},
    {"NEC-Shirriff-32", kLearned, "learner: a lone frame comes back reshaped and reads as NEC2-f16 with other bits"},
    {"Roku", kLearned, "learner: the repeat frames' flipped bit is lost; the code reads as NEC"},
    {"Roku-8bit", kLearned, "learner: the repeat frames' flipped bit is lost; the code reads as NEC"},
    {"F12x", kLearned, "learner: the final frame (E) after the repeats is not kept"},
    {"Epson", kLearned, "learner: the final frame (F1, F2) after the repeats is not kept"},
    {"Dyson2", kRates12, "learner: at rates 1 and 2 the code reads as the decode-only Dyson_relaxed"},
    {"Sony8", kLearned, "learner, not investigated: a lone frame learned decodes as nothing"},
    {"Canon", kLearned, "learner, not investigated: the learned code decodes as nothing"},
    {"Solidtek16", kLearned, "learner, not investigated: the learned code decodes as nothing"},
    {"X10.n", kLearned, "learner, not investigated: the learned code decodes as nothing"},
};

CIrSignal Held(const CIrSignal& signal)
{
    CIrSignal held;
    held.nCarrierHz = signal.nCarrierHz;
    held.introUs = HeldDurations(signal, kRepeats);
    return held;
}

// Whether two renders send the same: as split into frame and repeat, or,
// where two protocols split one press differently, as a held key.
bool SameRender(const CIrSignal& a, const CIrSignal& b) { return SameSignal(a, b) || SameSignal(Held(a), Held(b)); }

// A fit carries the code when its parameters render what the code renders
// and, where it names the code's own protocol, no parameter both report
// differs (a value at its default may be left out of either).
bool Carries(const CProtocolSet& set, const std::string& protocol, const std::map<std::string, long long>& parameters,
             const CIrSignal& sent, const std::vector<CProtocolMatch>& fits)
{
    for (const CProtocolMatch& fit : fits) {
        CIrSignal again;
        std::string error;
        if (!set.Encode(fit.strProtocol, fit.parameters, again, error) || !SameRender(sent, again)) continue;
        if (fit.strProtocol != protocol) return true;
        const bool agree = std::all_of(parameters.begin(), parameters.end(), [&](const auto& given) {
            const auto p = fit.parameters.find(given.first);
            return p == fit.parameters.end() || p->second == given.second;
        });
        if (agree) return true;
    }
    return false;
}

std::string Describe(const std::map<std::string, long long>& parameters)
{
    std::string text;
    for (const auto& [name, value] : parameters) text += " " + name + "=" + std::to_string(value);
    return text;
}

std::string Describe(const std::vector<CProtocolMatch>& fits)
{
    std::string text;
    for (const CProtocolMatch& fit : fits) text += " [" + fit.strProtocol + Describe(fit.parameters) + "]";
    return text.empty() ? " nothing" : text;
}

std::string CheckNames(unsigned mask)
{
    static constexpr std::pair<unsigned, const char*> names[] = {
        {kRendered, "render"},        {kClean, "clean"},
        {kJittered, "jittered"},      {kLearnedRate1, "learned@1"},
        {kLearnedRate2, "learned@2"}, {kLearnedRate3, "learned@3"},
    };
    std::string text;
    for (const auto& [bit, name] : names)
        if (mask & bit) text += std::string(text.empty() ? "" : ",") + name;
    return text.empty() ? "none" : text;
}

class EveryProtocolRoundTrip : public CModelLearnFixture {
protected:
    // The checks the protocol's codes fail, with what the first failure decoded as.
    unsigned Failures(const CProtocolSet& set, const std::string& protocol, std::string& first)
    {
        unsigned failed = 0;
        int rendered = 0;
        const auto fail = [&](unsigned bit, const std::map<std::string, long long>& parameters,
                              const std::vector<CProtocolMatch>& fits) {
            if (failed == 0) first = CheckNames(bit) + " of" + Describe(parameters) + " decoded as" + Describe(fits);
            failed |= bit;
        };
        for (int code = 0; code < kCodesPerProtocol; ++code) {
            std::map<std::string, long long> parameters;
            CIrSignal sent;
            if (!RenderCode(set, protocol, code, parameters, sent)) continue;
            ++rendered;
            const std::vector<CProtocolMatch> clean = set.Decode(Held(sent));
            if (!Carries(set, protocol, parameters, sent, clean)) fail(kClean, parameters, clean);

            CHeldKey key;
            key.signal = sent;
            key.nRepeats = kRepeats;
            const std::vector<CProtocolMatch> jittered =
                set.Decode(Signals::WithJitter(key, kJitterPercent, 1 + unsigned(code)).signal);
            if (!Carries(set, protocol, parameters, sent, jittered)) fail(kJittered, parameters, jittered);

            for (const int rate : kRates) {
                const unsigned bit = kLearnedRate1 << (rate - 1);
                CLearnSettings settings;
                settings.nRate = rate;
                CIrSignal learned;
                if (!LearnSignal(sent, kRepeats, settings, learned)) {
                    fail(bit, parameters, {});
                    continue;
                }
                const std::vector<CProtocolMatch> fits = set.Decode(learned);
                if (!Carries(set, protocol, parameters, sent, fits)) fail(bit, parameters, fits);
            }
        }
        if (rendered == 0) failed |= kRendered;
        return failed;
    }
};

TEST_F(EveryProtocolRoundTrip, EncodedCodesDecodeBackDirectlyAndAfterLearning)
{
    const CProtocolSet& set = CProtocolSet::Shipped();
    const std::vector<std::string> names = set.Names();
    for (const CKnownFailure& known : kKnownFailures) {
        SCOPED_TRACE(known.name);
        EXPECT_NE(std::find(names.begin(), names.end(), known.name), names.end()) << "listed but not shipped";
    }
    int tried = 0;
    for (const std::string& protocol : names) {
        const std::vector<std::string> facts = set.Facts(protocol);
        if (std::find(facts.begin(), facts.end(), "@not-decodable") != facts.end() || set.IsDecodeOnly(protocol))
            continue;
        SCOPED_TRACE(protocol);
        ++tried;
        std::string first;
        const unsigned failed = Failures(set, protocol, first);
        const CKnownFailure* known = std::find_if(std::begin(kKnownFailures), std::end(kKnownFailures),
                                                  [&](const CKnownFailure& k) { return protocol == k.name; });
        const unsigned expected = known == std::end(kKnownFailures) ? 0 : known->nFails;
        EXPECT_EQ(CheckNames(failed), CheckNames(expected)) << first;
    }
    EXPECT_GT(tried, 150);
}

} // namespace
