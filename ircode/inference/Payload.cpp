// Fields, bytes, bit order and checks of a frame's payload.
#include "ircode/inference/Payload.h"

#include "ircode/inference/Checks.h"

namespace ircode {

namespace {

constexpr int kMostSingleField = 32;

// A field's value as the renderer reads it: with LSB first the first symbol
// sent holds the lowest bits, with MSB first the highest; a symbol's own
// bits are its value's.
unsigned long long FieldValue(const std::vector<std::uint8_t>& bits, size_t first, int width, bool msb,
                              int bitsPerSymbol)
{
    unsigned long long value = 0;
    const int symbols = width / bitsPerSymbol;
    for (int s = 0; s < symbols; ++s) {
        unsigned symbol = 0;
        for (int b = 0; b < bitsPerSymbol; ++b) symbol = symbol << 1 | bits[first + size_t(s * bitsPerSymbol + b)];
        const int shift = msb ? width - bitsPerSymbol * (s + 1) : bitsPerSymbol * s;
        value |= static_cast<unsigned long long>(symbol) << shift;
    }
    return value;
}

std::vector<std::uint8_t> Bytes(const CInferredSection& section, bool msb, int bitsPerSymbol)
{
    std::vector<std::uint8_t> bytes;
    for (const CInferredItem& item : section.items) {
        if (!item.bBits) continue;
        if (item.bits.size() % 8) return {};
        for (const CPayloadField& field : RunFields(item, msb, bitsPerSymbol))
            bytes.push_back(std::uint8_t(field.nValue));
    }
    return bytes;
}

} // namespace

int BitsPerSymbol(const CInferredSignal& inferred) { return inferred.coding == EInferredCoding::FourSymbol ? 2 : 1; }

std::vector<CPayloadField> RunFields(const CInferredItem& run, bool msb, int bitsPerSymbol)
{
    std::vector<CPayloadField> fields;
    const size_t n = run.bits.size();
    const auto add = [&](size_t first, int width) {
        fields.push_back({first, width, FieldValue(run.bits, first, width, msb, bitsPerSymbol)});
    };
    if (n == 0) return fields;
    if (n % 8 != 0 && n <= size_t(kMostSingleField)) {
        add(0, int(n));
        return fields;
    }
    size_t at = 0;
    for (; at + 8 <= n; at += 8) add(at, 8);
    if (at < n) add(at, int(n - at));
    return fields;
}

void ReadPayload(CInferredSignal& inferred)
{
    const int perSymbol = BitsPerSymbol(inferred);
    // Checks score by their row: a sum in one order says more than a
    // complemented sum that holds by chance in the other.
    const auto checksIn = [&](bool msb, std::vector<CInferredCheck>* checks) {
        size_t found = 0;
        for (size_t s = 0; s < inferred.sections.size(); ++s) {
            const std::vector<std::uint8_t> bytes = Bytes(inferred.sections[s], msb, perSymbol);
            for (const CCheckRow* row : FindChecks(bytes, msb)) {
                found += CheckRows().size() - size_t(row - CheckRows().data());
                if (checks) checks->push_back({row->pszKind, int(s), int(bytes.size()) - 1});
            }
        }
        return found;
    };
    // A sum or a nibble check holds in one order only; XOR and complements
    // in both, and score the same in each.
    inferred.bMsb = checksIn(true, nullptr) > checksIn(false, nullptr);
    inferred.checks.clear();
    checksIn(inferred.bMsb, &inferred.checks);
    for (CInferredSection& section : inferred.sections) {
        section.bits.clear();
        for (const CInferredItem& item : section.items)
            section.bits.insert(section.bits.end(), item.bits.begin(), item.bits.end());
        section.bytes = Bytes(section, inferred.bMsb, perSymbol);
    }
}

} // namespace ircode
