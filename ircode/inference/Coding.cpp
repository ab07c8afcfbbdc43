// Reading a frame's bits: leaders, symbols, and the coding that explains them.
#include "ircode/inference/Coding.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "ircode/inference/Clusters.h"

namespace ircode {

namespace {

// A section needs this many durations after its leader to hold bits.
constexpr size_t kLeastDataDurations = 7;
// How far beyond its cluster a first mark or space may lie and still be data.
constexpr double kClusterReach = 1.15;
// A frame of plain durations: at least two flashes, and sent more than once,
// or every duration (gaps of this length and more aside) within a fraction
// of a unit of a whole multiple of it, or most of its durations of lengths
// that recur: noise meets none of them.
constexpr size_t kLeastPlainMarks = 2;
constexpr double kPlainUnitReach = 0.2;
constexpr double kLeastPlainUnitUs = 100;
constexpr int kPlainLongUs = 10000;
constexpr int kLeastRecurring = 3;
constexpr double kLeastRecurringShare = 0.7;
// Noise spreads over every length: grouped, it makes many lengths that each
// seem to recur.
constexpr size_t kMostPlainLengths = 12;

struct CSectionData {
    const CPiece* piece = nullptr;
    size_t nFirst = 0; // the first data duration (2 after a leader)
};

bool InCluster(const std::vector<CDurationCluster>& clusters, int us)
{
    for (const CDurationCluster& c : clusters)
        if (us >= c.nLeastUs / kClusterReach && us <= c.nMostUs * kClusterReach) return true;
    return false;
}

void DataDurations(const std::vector<CSectionData>& sections, std::vector<int>& marks, std::vector<int>& spaces)
{
    marks.clear();
    spaces.clear();
    for (const CSectionData& s : sections) {
        const std::vector<int>& d = s.piece->durationsUs;
        for (size_t i = s.nFirst; i < d.size(); ++i) (i % 2 ? spaces : marks).push_back(d[i]);
    }
}

// A section's first pair is its leader when it lies outside the lengths of
// the data after it.
std::vector<CSectionData> FindLeaders(const std::vector<CPiece>& frame)
{
    std::vector<CSectionData> sections;
    // A piece too short to hold bits (a lone closing flash, a marker) is
    // written as it is: all of it stands where a leader would.
    for (const CPiece& piece : frame) {
        const size_t n = piece.durationsUs.size();
        sections.push_back({&piece, n < kLeastDataDurations + 2 ? n : size_t(2)});
    }
    std::vector<int> marks, spaces;
    DataDurations(sections, marks, spaces);
    const auto markClusters = ClusterDurations(marks), spaceClusters = ClusterDurations(spaces);
    for (CSectionData& s : sections) {
        if (s.nFirst != 2) continue;
        const std::vector<int>& d = s.piece->durationsUs;
        if (InCluster(markClusters, d[0]) && InCluster(spaceClusters, d[1])) s.nFirst = 0;
    }
    return sections;
}

struct CSymbolKey {
    int nMark, nSpace; // cluster indices
    auto operator<=>(const CSymbolKey&) const = default;
};

class CCodingReader {
public:
    CCodingReader(const std::vector<CPiece>& frame, CInferredSignal& inferred) : m_out(inferred)
    {
        m_sections = FindLeaders(frame);
        std::vector<int> marks, spaces;
        DataDurations(m_sections, marks, spaces);
        m_marks = ClusterDurations(marks);
        m_spaces = ClusterDurations(spaces);
        for (const CSectionData& s : m_sections) {
            const std::vector<int>& d = s.piece->durationsUs;
            for (size_t i = s.nFirst; i + 1 < d.size(); i += 2)
                ++m_types[{ClusterOf(m_marks, d[i]), ClusterOf(m_spaces, d[i + 1])}];
        }
    }

    bool Read(bool repeats, std::string& why)
    {
        if (std::all_of(m_sections.begin(), m_sections.end(),
                        [](const CSectionData& sd) { return sd.nFirst >= sd.piece->durationsUs.size(); })) {
            if (PlainDurations(repeats)) return true;
            why = Marks() < kLeastPlainMarks
                      ? "it is a lone flash of " + std::to_string(m_sections.front().piece->durationsUs.front()) +
                            " us, too short to hold bits"
                      : "its " + std::to_string(Durations()) +
                            " durations are too few to hold bits and make no frame: sent once, with no timing unit "
                            "or no gap to close them (a fragment, or noise)";
            return false;
        }
        std::vector<std::pair<int, CSymbolKey>> byCount;
        for (const auto& [key, count] : m_types) byCount.emplace_back(count, key);
        std::stable_sort(byCount.begin(), byCount.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        const auto common = [&](size_t k) {
            std::vector<CSymbolKey> keys;
            for (size_t i = 0; i < byCount.size() && i < k; ++i) keys.push_back(byCount[i].second);
            return keys;
        };
        const std::vector<CSymbolKey> two = common(2);
        if (Rare(byCount, 2) && (SameMark(two) || SameSpace(two) || EqualTotals(two))) return TwoSymbols(two);
        if (Biphase()) return true;
        if (byCount.size() >= 3 && Rare(byCount, 4) && FourSymbols(common(4))) return true;
        if (Rare(byCount, 2)) return TwoSymbols(two);
        if (PlainDurations(repeats)) return true;
        why = "its durations fall into " + std::to_string(m_marks.size()) + " mark and " +
              std::to_string(m_spaces.size()) + " space lengths, " + std::to_string(m_types.size()) +
              " pairs of them, that no coding of 2 or 4 symbols explains; they share no timing unit, few "
              "of their lengths recur and they are not sent again: noise, or a capture cut mid-frame";
        return false;
    }

private:
    size_t Durations() const
    {
        size_t n = 0;
        for (const CSectionData& sd : m_sections) n += sd.piece->durationsUs.size() + (sd.piece->nGapUs ? 1 : 0);
        return n;
    }
    size_t Marks() const
    {
        size_t n = 0;
        for (const CSectionData& sd : m_sections) n += (sd.piece->durationsUs.size() + 1) / 2;
        return n;
    }

    // The unit every duration of the frame is close to a whole multiple of,
    // or 0: tried as the shortest duration over 1 to 4.
    double PlainUnit() const
    {
        std::vector<double> lengths;
        for (const CSectionData& sd : m_sections) {
            for (int us : sd.piece->durationsUs) lengths.push_back(us);
            if (sd.piece->nGapUs && sd.piece->nGapUs < kPlainLongUs) lengths.push_back(sd.piece->nGapUs);
        }
        const double shortest = *std::min_element(lengths.begin(), lengths.end());
        for (int k = 1; k <= 4; ++k) {
            const double unit = shortest / k;
            if (unit < kLeastPlainUnitUs) break;
            double num = 0, den = 0;
            for (double length : lengths) {
                const double m = std::max(1.0, std::round(length / unit));
                num += length * m;
                den += m * m;
            }
            const double fitted = num / den;
            if (std::all_of(lengths.begin(), lengths.end(), [&](double length) {
                    return std::fabs(length - std::max(1.0, std::round(length / fitted)) * fitted) <=
                           kPlainUnitReach * fitted;
                }))
                return fitted;
        }
        return 0;
    }

    // Whether most durations are of a length that occurs a few times at
    // least, as the symbols of a code do however it is built, and the
    // lengths are few.
    bool LengthsRecur() const
    {
        std::vector<int> marks, spaces;
        for (const CSectionData& sd : m_sections) {
            const std::vector<int>& d = sd.piece->durationsUs;
            for (size_t i = 0; i < d.size(); ++i) (i % 2 ? spaces : marks).push_back(d[i]);
        }
        int recurring = 0;
        size_t lengths = 0;
        for (const std::vector<int>* part : {&marks, &spaces})
            for (const CDurationCluster& c : ClusterDurations(*part)) {
                ++lengths;
                if (c.nCount >= kLeastRecurring) recurring += c.nCount;
            }
        return lengths <= kMostPlainLengths && recurring >= kLeastRecurringShare * double(marks.size() + spaces.size());
    }

    // No coding of bits, but a real signal all the same: the frame is
    // written as the durations it holds.
    bool PlainDurations(bool repeats)
    {
        if (Marks() < kLeastPlainMarks) return false;
        // A few durations sent once with no gap after them are a capture cut
        // short (a leader and a bit or two), not a frame.
        if (!repeats && Durations() < kLeastDataDurations + 2 && m_sections.back().piece->nGapUs == 0) return false;
        const double unit = PlainUnit();
        if (!repeats && unit == 0 && !LengthsRecur()) return false;
        m_out.coding = EInferredCoding::None;
        m_out.dBiasUs = 0;
        m_out.dUnitUs = unit;
        m_out.symbols.clear();
        m_out.sections.clear();
        for (const CSectionData& sd : m_sections) {
            CInferredSection section;
            for (int us : sd.piece->durationsUs) Literal(section, us);
            section.nGapUs = sd.piece->nGapUs;
            m_out.sections.push_back(std::move(section));
        }
        return true;
    }

    double MarkUs(int cluster) const { return m_marks[size_t(cluster)].dCentreUs; }
    double SpaceUs(int cluster) const { return m_spaces[size_t(cluster)].dCentreUs; }

    // Whether the pairs beyond the k most common are few enough to be
    // markers written as they are: twice each at most, a tenth of all.
    static bool Rare(const std::vector<std::pair<int, CSymbolKey>>& byCount, size_t k)
    {
        int rest = 0, total = 0;
        for (size_t i = 0; i < byCount.size(); ++i) {
            total += byCount[i].first;
            if (i < k) continue;
            if (byCount[i].first > 2) return false;
            rest += byCount[i].first;
        }
        return rest * 10 <= total;
    }
    static bool SameMark(const std::vector<CSymbolKey>& keys)
    {
        return keys.size() < 2 || keys[0].nMark == keys[1].nMark;
    }
    static bool SameSpace(const std::vector<CSymbolKey>& keys)
    {
        return keys.size() < 2 || keys[0].nSpace == keys[1].nSpace;
    }
    bool EqualTotals(const std::vector<CSymbolKey>& keys) const
    {
        if (keys.size() != 2) return false;
        const double ta = MarkUs(keys[0].nMark) + SpaceUs(keys[0].nSpace);
        const double tb = MarkUs(keys[1].nMark) + SpaceUs(keys[1].nSpace);
        return std::fabs(ta - tb) <= 0.1 * std::max(ta, tb);
    }

    // Bias and unit from the symbols' lengths, then every length with the
    // bias taken off.
    void Timing(const std::vector<std::pair<double, double>>& symbols)
    {
        double shortestMark = 1e18, shortestSpace = 1e18;
        for (const auto& [mark, space] : symbols) {
            shortestMark = std::min(shortestMark, mark);
            shortestSpace = std::min(shortestSpace, space);
        }
        m_out.dBiasUs = EstimateBias(shortestMark, shortestSpace);
        std::vector<double> lengths;
        for (const auto& [mark, space] : symbols) {
            lengths.push_back(mark - m_out.dBiasUs);
            lengths.push_back(space + m_out.dBiasUs);
        }
        m_out.dUnitUs = FitUnit(lengths);
        m_out.symbols.clear();
        for (const auto& [mark, space] : symbols)
            m_out.symbols.emplace_back(int(std::lround(mark - m_out.dBiasUs)), int(std::lround(space + m_out.dBiasUs)));
    }

    int Mark(double us) const { return int(std::lround(us - m_out.dBiasUs)); }
    int Space(double us) const { return int(std::lround(us + m_out.dBiasUs)); }

    static void Literal(CInferredSection& section, int us)
    {
        if (section.items.empty() || section.items.back().bBits) section.items.emplace_back();
        section.items.back().literalUs.push_back(us);
    }
    static void Bit(CInferredSection& section, int bit)
    {
        if (section.items.empty() || !section.items.back().bBits) section.items.push_back({true, {}, {}});
        section.items.back().bits.push_back(std::uint8_t(bit));
    }

    // Each section with its leader as written durations and its gap.
    void Leaders()
    {
        m_out.sections.clear();
        for (const CSectionData& sd : m_sections) {
            CInferredSection section;
            const std::vector<int>& d = sd.piece->durationsUs;
            for (size_t i = 0; i < sd.nFirst; ++i) Literal(section, i % 2 ? Space(d[i]) : Mark(d[i]));
            section.nGapUs = sd.piece->nGapUs ? Space(sd.piece->nGapUs) : 0;
            m_out.sections.push_back(std::move(section));
        }
    }

    // The pairs of every section as symbols of keys (value = place in keys,
    // bitsPerSymbol bits) or, for a pair of no key, as written durations.
    void ReadPairs(const std::vector<CSymbolKey>& keys, int bitsPerSymbol, bool lastMarkIsBit)
    {
        Leaders();
        for (size_t n = 0; n < m_sections.size(); ++n) {
            const std::vector<int>& d = m_sections[n].piece->durationsUs;
            CInferredSection& section = m_out.sections[n];
            size_t i = m_sections[n].nFirst;
            if (i >= d.size()) continue;
            for (; i + 1 < d.size(); i += 2) {
                const CSymbolKey key{ClusterOf(m_marks, d[i]), ClusterOf(m_spaces, d[i + 1])};
                const auto at = std::find(keys.begin(), keys.end(), key);
                if (at == keys.end()) {
                    Literal(section, Mark(d[i]));
                    Literal(section, Space(d[i + 1]));
                    continue;
                }
                const int value = int(at - keys.begin());
                for (int b = bitsPerSymbol - 1; b >= 0; --b) Bit(section, value >> b & 1);
            }
            // The last mark: a bit whose space runs into the gap where the
            // marks tell the bits apart, else a closing mark.
            const int mark = ClusterOf(m_marks, d[i]);
            const auto at =
                std::find_if(keys.begin(), keys.end(), [&](const CSymbolKey& k) { return k.nMark == mark; });
            if (lastMarkIsBit && at != keys.end()) {
                const size_t bit = size_t(at - keys.begin());
                Bit(section, int(bit));
                if (section.nGapUs) section.nGapUs -= m_out.symbols[bit].second;
            } else {
                Literal(section, Mark(d[i]));
            }
        }
    }

    bool TwoSymbols(std::vector<CSymbolKey> keys)
    {
        // The 0 has the shorter space in a pulse-distance code, else the shorter mark.
        const bool distance = SameMark(keys);
        std::sort(keys.begin(), keys.end(), [&](const CSymbolKey& a, const CSymbolKey& b) {
            return distance ? a.nSpace < b.nSpace : a.nMark < b.nMark;
        });
        std::vector<std::pair<double, double>> symbols;
        for (const CSymbolKey& key : keys) symbols.emplace_back(MarkUs(key.nMark), SpaceUs(key.nSpace));
        // Every bit the same: the other symbol is not in the capture; a
        // pulse-distance 1 of three times the space stands in for it.
        if (keys.size() == 1) symbols.emplace_back(symbols[0].first, 3 * symbols[0].second);
        m_out.coding = distance          ? EInferredCoding::PulseDistance
                       : SameSpace(keys) ? EInferredCoding::PulseWidth
                                         : EInferredCoding::PulseBoth;
        Timing(symbols);
        ReadPairs(keys, 1, !distance);
        return true;
    }

    bool Biphase()
    {
        if (m_marks.size() > 2 || m_spaces.size() > 2) return false;
        const double bias = EstimateBias(m_marks[0].dCentreUs, m_spaces[0].dCentreUs);
        const double half = (m_marks[0].dCentreUs - bias + m_spaces[0].dCentreUs + bias) / 2;
        std::vector<std::vector<std::uint8_t>> levels;
        std::vector<bool> leaderTookHalf;
        for (const CSectionData& sd : m_sections) {
            const std::vector<int>& d = sd.piece->durationsUs;
            std::vector<std::uint8_t> level;
            // A leader's space of an odd number of half-bits took in the
            // first half of a bit that starts with a space.
            leaderTookHalf.push_back(sd.nFirst == 2 && std::lround((d[1] + bias) / half) % 2 == 1 &&
                                     d[1] + bias > 2 * half);
            for (size_t i = sd.nFirst; i < d.size(); ++i) {
                const double us = i % 2 ? d[i] + bias : d[i] - bias;
                const long halves = std::lround(us / half);
                if ((halves != 1 && halves != 2) || std::fabs(us - double(halves) * half) > 0.35 * half) return false;
                level.insert(level.end(), size_t(halves), i % 2 ? 0 : 1);
            }
            levels.push_back(std::move(level));
        }
        std::vector<std::vector<std::uint8_t>> bits(levels.size());
        std::vector<bool> leadingMark(levels.size());
        for (size_t n = 0; n < levels.size(); ++n) {
            if (levels[n].empty()) continue;
            // The bits start with the leader's half-bit where it has one,
            // else with the first mark, or after a lone half-bit mark.
            bool read = false;
            const bool mayTakeHalf = leaderTookHalf[n];
            for (int take = mayTakeHalf ? 1 : 0; take >= 0 && !read; --take)
                for (size_t offset = 0; offset < 2 && !read; ++offset) {
                    std::vector<std::uint8_t> level = levels[n];
                    if (take) level.insert(level.begin(), 0);
                    if (offset == 1 && level[0] != 1) continue;
                    if ((level.size() - offset) % 2) level.push_back(0); // the last half-bit runs into the gap
                    bits[n].clear();
                    read = true;
                    for (size_t i = offset; i + 1 < level.size() && read; i += 2) {
                        read = level[i] != level[i + 1];
                        bits[n].push_back(level[i] ? 0 : 1);
                    }
                    leadingMark[n] = offset == 1;
                    leaderTookHalf[n] = take == 1;
                }
            if (!read) return false;
        }
        m_out.coding = EInferredCoding::Biphase;
        m_out.dBiasUs = bias;
        m_out.dUnitUs = half;
        const int h = int(std::lround(half));
        m_out.symbols = {{h, h}, {h, h}};
        Leaders();
        for (size_t n = 0; n < bits.size(); ++n) {
            CInferredSection& section = m_out.sections[n];
            if (leaderTookHalf[n]) section.items.back().literalUs.back() -= h;
            if (leadingMark[n]) Literal(section, h);
            for (std::uint8_t bit : bits[n]) Bit(section, bit);
            // A 0 ends in a half-bit space that the gap took in.
            if (section.nGapUs && !bits[n].empty() && bits[n].back() == 0) section.nGapUs -= h;
        }
        return true;
    }

    bool FourSymbols(std::vector<CSymbolKey> keys)
    {
        // One mark and three or four spaces; or two marks and two spaces,
        // each carrying a bit of the symbol.
        const bool grid = m_marks.size() == 2 && m_spaces.size() == 2 && keys.size() == 4;
        if ((m_marks.size() != 1 || keys.size() < 3) && !grid) return false;
        std::sort(keys.begin(), keys.end());
        std::vector<std::pair<double, double>> symbols;
        for (const CSymbolKey& key : keys) symbols.emplace_back(MarkUs(key.nMark), SpaceUs(key.nSpace));
        if (keys.size() == 3) {
            // One symbol is not in the capture: the spaces step evenly, so
            // it is the next step up.
            const double a = symbols[0].second, b = symbols[1].second, c = symbols[2].second;
            if (std::fabs((b - a) - (c - b)) > 0.35 * (c - a)) return false;
            symbols.emplace_back(symbols[0].first, c + (c - b));
        }
        m_out.coding = EInferredCoding::FourSymbol;
        Timing(symbols);
        ReadPairs(keys, 2, false);
        return true;
    }

    CInferredSignal& m_out;
    std::vector<CSectionData> m_sections;
    std::vector<CDurationCluster> m_marks, m_spaces;
    std::map<CSymbolKey, int> m_types;
};

} // namespace

bool ReadCoding(const std::vector<CPiece>& frame, bool repeats, CInferredSignal& inferred, std::string& why)
{
    CCodingReader reader(frame, inferred);
    return reader.Read(repeats, why);
}

} // namespace ircode
