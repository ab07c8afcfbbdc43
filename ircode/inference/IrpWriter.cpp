// Writing the IRP of an inferred signal.
#include "ircode/inference/IrpWriter.h"

#include <cmath>
#include <cstdio>

#include "ircode/inference/Checks.h"
#include "ircode/inference/Clusters.h"
#include "ircode/inference/Payload.h"

namespace ircode {

namespace {

// Gaps this long read better in milliseconds.
constexpr int kMillisecondsFromUs = 10000;

// Builds the IRP by appending to one string from left to right: settings, bitspec, the bracketed
// frame, then the parameters. Section numbers and records each field as it writes it, and
// Parameters goes back over those records to give each one its default.
class CIrpText {
public:
    explicit CIrpText(const CInferredSignal& inferred)
        : m_in(inferred), m_nUnit(inferred.dUnitUs > 0 ? int(std::lround(inferred.dUnitUs)) : 1)
    {
    }

    // Appends to m_text and m_fields without clearing them, so an object serves for one call.
    // Parameters must come after the sections, which fill m_fields.
    std::string Write()
    {
        Settings();
        Bitspec();
        m_text += "(";
        const bool repeated = m_in.repeat == EInferredRepeat::Repeated;
        for (size_t s = 0; s < m_in.sections.size(); ++s) Section(s);
        // The repeat frame nests inside the outer brackets, giving (first,(repeat)*), whereas a
        // plain repeat stars the whole frame below.
        if (m_in.repeat == EInferredRepeat::Distinct) {
            m_text += ",(";
            const std::vector<int>& d = m_in.repeatFrameUs;
            for (size_t i = 0; i < d.size(); ++i) {
                if (i) m_text += ",";
                Duration(d[i], i % 2 == 1);
            }
            m_text += ")*";
        }
        m_text += repeated ? ")*" : ")";
        Parameters();
        return m_text;
    }

private:
    void Settings()
    {
        const int hz = m_in.nCarrierHz > 0 ? m_in.nCarrierHz : 38000;
        char buffer[32];
        // Three decimals keep single hertz, and the point stops the zero stripping from reaching
        // the whole part: 40000 gives 40.000, then 40., then 40, while 38400 gives 38.4.
        std::snprintf(buffer, sizeof buffer, "%.3f", hz / 1000.0);
        std::string khz = buffer;
        while (khz.back() == '0') khz.pop_back();
        if (khz.back() == '.') khz.pop_back();
        m_text += "{" + khz + "k," + std::to_string(m_nUnit) + (m_in.bMsb ? ",msb}" : "}");
    }

    // In units where the length is a whole number of them, else in
    // microseconds (milliseconds for long gaps).
    void Duration(int us, bool space)
    {
        if (space) m_text += "-";
        int multiple = 0;
        // Tested before the unit, so a long gap is in milliseconds even where it is a whole number
        // of units. Two decimals round it to 10 us: 45678 becomes 45.68m.
        if (us >= kMillisecondsFromUs) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.2f", us / 1000.0);
            std::string ms = buffer;
            while (ms.back() == '0') ms.pop_back();
            if (ms.back() == '.') ms.pop_back();
            m_text += ms + "m";
        } else if (m_nUnit > 1 && IsMultiple(us, m_nUnit, multiple)) {
            // A bare number counts units. With a unit of 1 it is already microseconds, so only the
            // last branch needs the u suffix.
            m_text += std::to_string(multiple);
        } else if (m_nUnit == 1) {
            m_text += std::to_string(us);
        } else {
            m_text += std::to_string(us) + "u";
        }
    }

    void Bitspec()
    {
        m_text += "<";
        // Plain durations use no symbol, but the notation wants a bitspec.
        if (m_in.coding == EInferredCoding::None) {
            m_text += "1,-1|1,-3>";
            return;
        }
        if (m_in.coding == EInferredCoding::Biphase) {
            m_text += "1,-1|-1,1>";
            return;
        }
        // A symbol's place in the list is its value, so the order of m_in.symbols must be kept.
        for (size_t i = 0; i < m_in.symbols.size(); ++i) {
            if (i) m_text += "|";
            Duration(m_in.symbols[i].first, false);
            m_text += ",";
            Duration(m_in.symbols[i].second, true);
        }
        m_text += ">";
    }

    void Item()
    {
        // Looks at the text itself, so the comma is right across section borders: only what
        // directly follows the opening bracket goes without.
        if (m_text.back() != '(') m_text += ",";
    }

    void Section(size_t s)
    {
        const CInferredSection& section = m_in.sections[s];
        const int perSymbol = BitsPerSymbol(m_in);
        for (const CInferredItem& item : section.items) {
            for (size_t i = 0; i < item.literalUs.size(); ++i) {
                Item();
                Duration(item.literalUs[i], i % 2 == 1);
            }
            for (const CPayloadField& field : RunFields(item, m_in.bMsb, perSymbol)) {
                Item();
                m_text += "B" + std::to_string(m_nField) + ":" + std::to_string(field.nWidth);
                // Numbering runs on through all sections, so names stay unique and a field's index
                // in m_fields equals its nName.
                m_fields.push_back({m_nField, field.nWidth, field.nValue, s});
                ++m_nField;
            }
        }
        const bool last = s + 1 == m_in.sections.size();
        // Only the last section gets the assumed gap, written -100m; an earlier one without a
        // measured gap runs straight into the next.
        const int gap = section.nGapUs > 0 ? section.nGapUs : last ? kAssumedGapUs : 0;
        if (gap > 0) {
            Item();
            Duration(gap, true);
        }
    }

    void Parameters()
    {
        if (m_fields.empty()) return;
        m_text += "[";
        for (size_t i = 0; i < m_fields.size(); ++i) {
            const CField& field = m_fields[i];
            if (i) m_text += ",";
            // Shifting a 64-bit value by 64 is undefined, hence the separate case; a width of 8
            // gives 255.
            const unsigned long long most = field.nWidth >= 64 ? ~0ULL : (1ULL << field.nWidth) - 1;
            m_text += "B" + std::to_string(field.nName) + ":0.." + std::to_string(most) + "=" + Default(i);
        }
        m_text += "]";
    }

    // The captured value, or for a section's check byte the expression of
    // the bytes before it.
    std::string Default(size_t i)
    {
        const CField& field = m_fields[i];
        for (const CInferredCheck& check : m_in.checks) {
            if (size_t(check.nSection) != field.nSection) continue;
            // Checks count bytes from the start of their section but names run through the frame,
            // so the section's first name is the offset: with first 4, byte 3 is B7.
            int first = -1;
            for (const CField& f : m_fields)
                if (f.nSection == field.nSection && first < 0) first = f.nName;
            // Pairs of complements: every second byte follows the one before.
            if (check.strKind == kComplementPairs) {
                // With first 4, B5 becomes 255-B4, while B4 itself goes on to the other checks and
                // may end as its captured value.
                if ((field.nName - first) % 2) return "255-B" + std::to_string(field.nName - 1);
                continue;
            }
            if (field.nName != first + check.nByte) continue;
            for (const CCheckRow& row : CheckRows())
                if (check.strKind == row.pszKind && row.pfnExpression) return row.pfnExpression(first, field.nName);
        }
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%llu", field.nValue);
        return buffer;
    }

    struct CField {
        int nName;
        int nWidth;
        unsigned long long nValue;
        size_t nSection;
    };

    const CInferredSignal& m_in;
    int m_nUnit;
    std::string m_text;
    int m_nField = 0;
    std::vector<CField> m_fields;
};

} // namespace

std::string WriteInferredIrp(const CInferredSignal& inferred) { return CIrpText(inferred).Write(); }

} // namespace ircode
