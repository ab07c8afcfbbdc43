// Frames as a Flipper Zero sends them for a parsed .ir entry: its published
// timings and bit packing, written out here independently of the protocol
// file's '@ir-encode' rows, and the receiver errors its decoders still take.
// Shared by the agreement tests and bench/flipper_edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ircode/Signal.h"
#include "ircode/protocols/Protocols.h"

// How a frame is disturbed before it is decoded.
enum class EFlipperNoise {
    None,
    Jitter10,    // each duration scaled by 0.9 to 1.1 (seeded)
    EdgeLonger,  // marks longer and spaces shorter by the decoder's tolerance
    EdgeShorter, // marks shorter and spaces longer by it
};

// The .ir protocol names the generator knows.
std::vector<std::string> FlipperProtocolNames();
// One frame of the entry, ending in the sender's gap; false for an unknown
// name or an address or command the sender does not take.
bool FlipperFrame(const std::string& protocol, std::uint32_t address, std::uint32_t command, ircode::CIrSignal& frame);
// The frame with noise applied; seed picks the jitter.
ircode::CIrSignal FlipperNoisy(const ircode::CIrSignal& frame, const std::string& protocol, EFlipperNoise noise,
                               std::uint32_t seed);
// The bits of address and command that the sender sends.
std::uint32_t FlipperSentAddress(const std::string& protocol, std::uint32_t address);
std::uint32_t FlipperSentCommand(const std::string& protocol, std::uint32_t command);
// Whether the first fit of a decode names the entry: the .ir protocol and
// the sent address and command (an extended NEC entry whose complements
// hold may come back by the simpler name, as the format itself names it).
bool NamesEntry(const std::vector<ircode::CProtocolMatch>& matches, const std::string& protocol, std::uint32_t address,
                std::uint32_t command);
