// Ranking a decode's fits. A preference of the protocol file decides
// between fits that explain as much of the signal as each other, before the
// count of checked bits and the timing do.
#include "ircode/protocols/FitRanking.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ircode {

namespace {

// A mean relative timing error this much above another fit's: the other
// protocol's timing is the signal's, whatever bits this one checks.
constexpr double kFarError = 0.1;

// Whether a conditional preference of a's protocol over b's holds on a's values.
bool Holds(const CProtocolTable& table, const CRankedMatch& a, const CProtocolPreference& rule)
{
    const CIrpProtocol& irp = table.entries[a.nOrder]->irp;
    CIrpEnv env;
    for (const CIrpParameter& parameter : irp.parameters)
        env.Set(parameter.nName, (*a.pValues)[size_t(parameter.nName)]);
    long long holds = 0;
    return EvaluateIrp(irp, rule.when, env, holds) && holds;
}

// How strongly a's protocol is preferred over b's: 2 for a condition that
// decides between the two (either way: Pioneer-2Part with both halves alike
// is Pioneer), 1 for a plain preference, 0 for none. A condition is the
// more specific fact, so it wins over a plain preference the other way.
int Preference(const CProtocolTable& table, const CRankedMatch& a, const CRankedMatch& b)
{
    int strength = 0;
    for (const CEntryPreference& preference : table.preferences[a.nOrder])
        if (preference.nOver == b.nOrder)
            strength = std::max(strength, !preference.pRule->bWhen ? 1 : Holds(table, a, *preference.pRule) ? 2 : 0);
    for (const CEntryPreference& preference : table.preferences[b.nOrder])
        if (preference.nOver == a.nOrder && preference.pRule->bWhen && !Holds(table, b, *preference.pRule))
            strength = 2;
    return strength;
}

} // namespace

size_t RankFits(const CProtocolTable& table, std::vector<CRankedMatch>& ranked, std::vector<signed char>* asked)
{
    const auto better = [](const CRankedMatch& a, const CRankedMatch& b) {
        if (a.nCovered != b.nCovered) return a.nCovered > b.nCovered;
        if (a.bRepeatDecoded != b.bRepeatDecoded) return a.bRepeatDecoded;
        // Timing far apart says more than a check bit: Thomson's 500 us
        // unit read as Lumagen's 416 us one fits only at the tolerance's edge.
        if (std::fabs(a.dError - b.dError) > kFarError) return a.dError < b.dError;
        if (a.nChecked != b.nChecked) return a.nChecked > b.nChecked;
        if (a.dError != b.dError) return a.dError < b.dError;
        return a.nOrder < b.nOrder;
    };
    // Each fit's place as it came, which it keeps as it moves: what the
    // strengths between fits are kept by.
    constexpr size_t kKept = 32;
    std::array<unsigned char, kKept> place;
    const bool keep = ranked.size() <= kKept;
    if (keep)
        for (size_t i = 0; i < ranked.size(); ++i) place[i] = static_cast<unsigned char>(i);
    // A handful of fits: an insertion sort, which keeps ties in order and,
    // unlike stable_sort, takes no buffer from the heap per signal.
    for (size_t i = 1; i < ranked.size(); ++i)
        for (size_t j = i; j > 0 && better(ranked[j], ranked[j - 1]); --j) {
            std::swap(ranked[j], ranked[j - 1]);
            if (keep) std::swap(place[j], place[j - 1]);
        }
    // A preferred fit moves ahead of the fits it is preferred over that
    // explain no more than it does, unless its timing or carrier is far
    // from the signal's where theirs is not (Amino on a 56 kHz Amino-56). Preferences may run both ways under
    // conditions, so each fit moves at most once per place.
    // A pair's strengths are asked again as fits move: kept per pair, by
    // the fits' places as they came (an NEC frame has a dozen fits).
    std::array<signed char, kKept * kKept> local;
    signed char* strengths = local.data();
    if (keep) {
        if (asked) {
            if (asked->size() != kKept * kKept) asked->assign(kKept * kKept, -1);
            strengths = asked->data();
        } else {
            local.fill(-1);
        }
    }
    const auto strength = [&](size_t a, size_t b) {
        if (!keep) return Preference(table, ranked[a], ranked[b]);
        signed char& known = strengths[place[a] * kKept + place[b]];
        if (known < 0) known = static_cast<signed char>(Preference(table, ranked[a], ranked[b]));
        return int(known);
    };
    for (size_t i = 0; i < ranked.size(); ++i) {
        if (table.preferences.empty()) break;
        for (size_t moves = 0; moves < ranked.size(); ++moves) {
            size_t winner = ranked.size();
            for (size_t j = i + 1; j < ranked.size() && winner == ranked.size(); ++j)
                if (ranked[j].nCovered == ranked[i].nCovered && ranked[j].bRepeatDecoded == ranked[i].bRepeatDecoded &&
                    ranked[j].dError - ranked[i].dError <= kFarError && strength(j, i) > strength(i, j))
                    winner = j;
            if (winner == ranked.size()) break;
            std::rotate(ranked.begin() + long(i), ranked.begin() + long(winner), ranked.begin() + long(winner) + 1);
            if (keep)
                std::rotate(place.begin() + long(i), place.begin() + long(winner), place.begin() + long(winner) + 1);
        }
    }
    // A fit that leaves part of another fit's durations unexplained does not
    // fit the signal: NEC2 reads the frame of an NEC1 code but not its
    // repeat code, which NEC1 explains.
    const auto inside = [](const CRankedMatch& part, const CRankedMatch& whole) {
        return part.nCovered < whole.nCovered && part.nStart >= whole.nStart &&
               part.nStart + part.nCovered <= whole.nStart + whole.nCovered;
    };
    size_t kept = 0;
    for (size_t i = 0; i < ranked.size(); ++i)
        if (i == 0 || !inside(ranked[i], ranked[0])) ranked[kept++] = ranked[i];
    return kept;
}

} // namespace ircode
