// The text and JSON of an inferred signal.
#include "ircode/formats/InferredText.h"

#include <cmath>
#include <cstdio>

#include "ircode/formats/Json.h"

namespace ircode {

namespace {

std::string Hex2(unsigned value)
{
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFF);
    return buffer;
}

std::string CheckText(const CInferredCheck& check, bool multiSection)
{
    std::string text = check.strKind + " in byte " + std::to_string(check.nByte + 1);
    if (multiSection) text += " of section " + std::to_string(check.nSection + 1);
    return text;
}

std::string BitsText(const CInferredSection& section)
{
    std::string bits;
    for (std::uint8_t bit : section.bits) bits += char('0' + bit);
    return bits;
}

} // namespace

std::string SectionHex(const CInferredSection& section, bool msb)
{
    std::string text;
    if (!section.bytes.empty()) {
        for (size_t i = 0; i < section.bytes.size(); ++i) text += (i ? " " : "") + Hex2(section.bytes[i]);
        return text;
    }
    // The bits as one number, the first sent lowest unless MSB first.
    const size_t n = section.bits.size();
    std::string digits;
    for (size_t at = 0; at < n; at += 4) {
        unsigned nibble = 0;
        for (size_t b = 0; b < 4 && at + b < n; ++b) {
            const size_t index = msb ? (n - 1 - (at + b)) : at + b;
            nibble |= unsigned(section.bits[index]) << b;
        }
        digits.insert(digits.begin(), "0123456789ABCDEF"[nibble]);
    }
    return "0x" + digits;
}

std::string InferredSummary(const CInferredSignal& inferred)
{
    if (!inferred.bExplained) return "cannot be inferred: " + inferred.strWhyNot;
    std::string text = std::string("inferred: ") + CodingName(inferred.coding) + ", ";
    // A frame of plain durations has no bits to show: its IRP says it all.
    if (inferred.coding == EInferredCoding::None)
        return text + RepeatName(inferred.repeat) + ": IRP " + inferred.strIrp;
    const bool multi = inferred.sections.size() > 1;
    if (multi) text += std::to_string(inferred.sections.size()) + " sections of ";
    for (size_t s = 0; s < inferred.sections.size(); ++s) {
        const CInferredSection& section = inferred.sections[s];
        text += (s ? " + " : "") + std::to_string(section.bits.size());
    }
    text += std::string(" bits ") + (inferred.bMsb ? "MSB" : "LSB") + " first";
    for (size_t s = 0; s < inferred.sections.size(); ++s)
        text += (s ? " | " : ", ") + SectionHex(inferred.sections[s], inferred.bMsb);
    for (const CInferredCheck& check : inferred.checks) text += ", " + CheckText(check, multi);
    text += std::string(", ") + RepeatName(inferred.repeat) + ": IRP " + inferred.strIrp;
    return text;
}

std::string InferredSectionLines(const CInferredSignal& inferred, const std::string& indent)
{
    if (!inferred.bExplained) return indent + "cannot be inferred: " + inferred.strWhyNot + "\n";
    const bool plain = inferred.coding == EInferredCoding::None;
    std::string text = indent + "inferred: " + CodingName(inferred.coding) + ", " +
                       (plain           ? ""
                        : inferred.bMsb ? "MSB first, "
                                        : "LSB first, ") +
                       "unit " + std::to_string(int(std::lround(inferred.dUnitUs))) + " us, " +
                       RepeatName(inferred.repeat) + "\n";
    for (size_t s = 0; s < inferred.sections.size(); ++s) {
        const CInferredSection& section = inferred.sections[s];
        if (plain) {
            size_t durations = section.nGapUs ? 1 : 0;
            for (const CInferredItem& item : section.items) durations += item.literalUs.size();
            text += indent + "  section " + std::to_string(s + 1) + ": " + std::to_string(durations) + " durations\n";
            continue;
        }
        text += indent + "  section " + std::to_string(s + 1) + ": " + std::to_string(section.bits.size()) + " bits";
        if (!section.bytes.empty()) text += ", " + std::to_string(section.bytes.size()) + " bytes";
        text += " " + SectionHex(section, inferred.bMsb);
        for (const CInferredCheck& check : inferred.checks)
            if (check.nSection == int(s)) text += ", " + CheckText(check, false);
        text += "\n";
    }
    for (const std::string& note : inferred.notes) text += indent + "  (" + note + ")\n";
    text += indent + "  IRP " + inferred.strIrp + "\n";
    return text;
}

std::string InferredJson(const CInferredSignal& inferred)
{
    if (!inferred.bExplained) return "{\"why\": " + JsonString(inferred.strWhyNot) + "}";
    std::string text = "{\"irp\": " + JsonString(inferred.strIrp) +
                       ", \"coding\": " + JsonString(CodingName(inferred.coding)) + ", \"bit_order\": \"" +
                       (inferred.bMsb ? "msb" : "lsb") +
                       "\", \"unit_us\": " + std::to_string(int(std::lround(inferred.dUnitUs))) +
                       ", \"bits\": " + std::to_string(InferredBitCount(inferred)) +
                       ", \"repeat\": " + JsonString(RepeatName(inferred.repeat)) + ", \"sections\": [";
    for (size_t s = 0; s < inferred.sections.size(); ++s) {
        const CInferredSection& section = inferred.sections[s];
        text += (s ? ", " : "") + std::string("{\"bits\": \"") + BitsText(section) + "\", \"hex\": \"" +
                SectionHex(section, inferred.bMsb) + "\"";
        if (!section.bytes.empty()) {
            text += ", \"bytes\": [";
            for (size_t i = 0; i < section.bytes.size(); ++i)
                text += (i ? ", " : "") + std::to_string(section.bytes[i]);
            text += "]";
        }
        text += "}";
    }
    text += "], \"checks\": [";
    for (size_t i = 0; i < inferred.checks.size(); ++i) {
        const CInferredCheck& check = inferred.checks[i];
        text += (i ? ", " : "") + std::string("{\"kind\": ") + JsonString(check.strKind) +
                ", \"section\": " + std::to_string(check.nSection + 1) +
                ", \"byte\": " + std::to_string(check.nByte + 1) + "}";
    }
    text += "], \"notes\": [";
    for (size_t i = 0; i < inferred.notes.size(); ++i) text += (i ? ", " : "") + JsonString(inferred.notes[i]);
    return text + "]}";
}

} // namespace ircode
