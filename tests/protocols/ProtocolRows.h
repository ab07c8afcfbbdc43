// One code of every shipped protocol, for the round-trip tests and the
// benchmarks: our name, its parameters, and the fit that must come first
// where a more specific protocol also fits.
#pragma once

#include <map>
#include <string>

struct CProtocolRow {
    const char* name;
    std::map<std::string, long long> parameters;
    const char* best = nullptr; // nullptr: name
    const char* twin = nullptr; // a protocol the same durations fit as well, that may come first
    // What a frame alone decodes as first, where that is another protocol:
    // the published NEC1 and NEC2 need their repeat part, and a lone frame is NEC.
    const char* alone = nullptr;
    // What a capture that starts at a later frame decodes as, where that is
    // another protocol: JVC's later frames have no leader, which is JVC{2}.
    const char* late = nullptr;
};

inline const std::vector<CProtocolRow>& ProtocolRows()
{
    static const std::vector<CProtocolRow> rows = {
        {"NEC1", {{"D", 4}, {"F", 8}}, nullptr, nullptr, "NEC"},
        {"NEC1", {{"D", 0x8C}, {"S", 0xC8}, {"F", 0x41}}, nullptr, nullptr, "NEC"},
        {"NEC2", {{"D", 0x20}, {"F", 0x11}}, nullptr, nullptr, "NEC"},
        {"NEC1-ext", {{"D", 0xEE87}, {"F", 0x12}}, "NEC1", nullptr, "NEC"},
        {"NEC1-f16", {{"D", 0xFC}, {"S", 0xFE}, {"F", 0xE0}, {"E", 0xD0}}, nullptr, nullptr, "NEC-f16"},
        {"NEC42", {{"D", 0x51}, {"F", 0x1F}}},
        {"NECx1", {{"D", 7}, {"F", 2}}, nullptr, nullptr, "NECx"},
        {"NECx2", {{"D", 7}, {"S", 7}, {"F", 2}}, nullptr, nullptr, "NECx"},
        {"Samsung36", {{"D", 0x11}, {"S", 0x22}, {"E", 3}, {"F", 0x44}}},
        {"RC5", {{"D", 20}, {"F", 29}, {"T", 1}}},
        {"RC5", {{"D", 0}, {"F", 100}, {"T", 0}}},
        {"RC5x", {{"D", 3}, {"S", 70}, {"F", 12}, {"T", 1}}},
        {"RC6", {{"D", 4}, {"F", 63}, {"T", 0}}},
        {"RC6-6-20", {{"D", 0x21}, {"S", 9}, {"F", 0x5C}, {"T", 1}}},
        {"MCE", {{"D", 15}, {"S", 12}, {"F", 13}, {"T", 1}}},
        {"Sony12", {{"D", 1}, {"F", 18}}},
        {"Sony15", {{"D", 0x97}, {"F", 0x30}}},
        {"Sony20", {{"D", 0x1A}, {"S", 0xE2}, {"F", 0x4B}}},
        {"Kaseikyo", {{"M", 0x34}, {"N", 0x12}, {"D", 5}, {"S", 9}, {"F", 0xA7}, {"E", 2}}},
        {"Kaseikyo-ir", {{"M", 0x1234}, {"D", 5}, {"S", 9}, {"F", 0x2A7}, {"E", 2}}},
        {"Panasonic", {{"D", 0x80}, {"S", 0x1A}, {"F", 0x3D}}},
        {"Denon-K", {{"D", 4}, {"S", 1}, {"F", 0x14B}}},
        {"JVC-48", {{"D", 0x22}, {"S", 0x01}, {"F", 0xF1}}},
        {"JVC", {{"D", 3}, {"F", 0x17}}, nullptr, nullptr, nullptr, "JVC{2}"},
        {"Sharp", {{"D", 1}, {"F", 0x7A}}},
        {"Denon", {{"D", 2}, {"F", 0xE1}}},
        {"RCA", {{"D", 15}, {"F", 0x3F}}},
        {"Pioneer", {{"D", 0xA5}, {"F", 0xD3}}},
        {"Mitsubishi", {{"D", 0x47}, {"F", 0x21}}},
        {"Aiwa", {{"D", 0x6E}, {"S", 0x0A}, {"F", 0x12}}, nullptr, "Sanyo"}, // 2 % apart in unit
        {"Sanyo", {{"D", 0x1234}, {"F", 0x56}}, nullptr, "Aiwa"},
        {"Dish_Network", {{"F", 0x2A}, {"S", 3}, {"D", 21}}},
        {"Emerson", {{"D", 0x2A}, {"F", 0x15}}},
    };
    return rows;
}
