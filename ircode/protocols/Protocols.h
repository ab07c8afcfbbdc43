// The protocol set: IR protocols described in IRP notation, read from the
// shipped protocol file and any user files, and the three things done with
// them: decode a signal to a protocol and its parameters, encode parameters
// to a signal, and the same for a .ir file's parsed entry.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ircode/Signal.h"

namespace ircode {

// One protocol that fits a signal, with its parameters.
struct CProtocolMatch {
    std::string strProtocol;                     // our name in the protocol file, e.g. "NEC1"
    std::map<std::string, long long> parameters; // IRP parameters: D, S, F, T, ...
    std::string strFlipperProtocol;              // the .ir file's protocol name; empty where it has none
    std::uint32_t nFlipperAddress = 0;           // as the .ir file writes it, little-endian bytes as integer
    std::uint32_t nFlipperCommand = 0;
    bool bRepeatDecoded = false; // the repeat part was recognised as this protocol's repeat
    bool bHasToggle = false;     // the protocol has a toggle parameter (T)
    int nMinFrames = 1;          // frames a press sends at least (Sony: 3)
    // The fit explains only part of the signal (its first frame, not the
    // different repeat after it) and no protocol explains all of it.
    bool bPartial = false;
};

// The same facts as CProtocolMatch, held in place: names point into the
// protocol set (valid until the set is changed or destroyed) and the
// parameters are a list in name order that keeps its room, so that a caller
// decoding a long recording into one reused list allocates nothing per signal.
struct CProtocolFit {
    std::string_view protocol;                                      // our name in the protocol file
    std::vector<std::pair<std::string_view, long long>> parameters; // the first nParameters are set
    size_t nParameters = 0;
    std::string_view flipperProtocol; // the .ir file's protocol name; empty where it has none
    std::uint32_t nFlipperAddress = 0;
    std::uint32_t nFlipperCommand = 0;
    bool bRepeatDecoded = false;
    bool bHasToggle = false;
    int nMinFrames = 1;
    bool bPartial = false;
    size_t nEnd = 0; // where the durations it explains end, in the signal as the decoder prepared it
};

// One protocol tried alone against a signal.
struct CProtocolExplanation {
    bool bFits = false;
    CProtocolMatch match;  // when it fits
    std::string strWhyNot; // else: where the furthest-reaching attempt failed, and how
};

class CProtocolTable;

// The shipped protocol file plus any user files added to it.
class CProtocolSet {
public:
    // The protocols shipped with the library (loaded once, thread-safe).
    static const CProtocolSet& Shipped();
    CProtocolSet(); // the shipped definitions
    ~CProtocolSet();
    CProtocolSet(const CProtocolSet&);
    CProtocolSet& operator=(const CProtocolSet&);

    bool AddFile(const std::string& path, std::string& error); // error: "FILE:LINE:COL: ..."
    std::vector<std::string> Names() const;
    std::string Irp(const std::string& protocol) const; // "" when unknown
    // Every fit, best (most specific) first; empty when none.
    std::vector<CProtocolMatch> Decode(const CIrSignal& signal) const;
    // The same fits, in the same order, into a list the caller keeps.
    void DecodeFits(const CIrSignal& signal, std::vector<CProtocolFit>& fits) const;
    // What follows the durations a fit explains in a recording (no repeat
    // part), when it may be another press: the frame, repeat code and second
    // frame of two presses. False when nothing of a frame follows.
    bool RestAfter(const CIrSignal& signal, const CProtocolFit& fit, CIrSignal& rest) const;
    // Whether one protocol fits the signal on its own (not ranked against the
    // others): its fit, or why not. False when the protocol is unknown.
    bool Explain(const CIrSignal& signal, const std::string& protocol, CProtocolExplanation& explanation) const;
    // Our protocol name and its IRP parameters -> the signal (frame as intro,
    // repeat part as repeat).
    bool Encode(const std::string& protocol, const std::map<std::string, long long>& parameters, CIrSignal& signal,
                std::string& error) const;
    // A .ir file's parsed entry -> the signal.
    bool EncodeFlipper(const std::string& flipperProtocol, std::uint32_t address, std::uint32_t command,
                       CIrSignal& signal, std::string& error) const;

    // Whether the name is a .ir file's protocol name that EncodeFlipper takes.
    static bool IsFlipperProtocol(const std::string& name);
    // The .ir protocol and parameters as our protocol and its parameters.
    static bool FlipperToProtocol(const std::string& flipperProtocol, std::uint32_t address, std::uint32_t command,
                                  std::string& protocol, std::map<std::string, long long>& parameters,
                                  std::string& error);
    // The parameters a protocol takes, as "D:0..255" etc.; "" when unknown.
    std::string ParameterRanges(const std::string& protocol) const;
    // A protocol by its name or another name, else ignoring case where only
    // one protocol answers; false with "unknown protocol X" or the candidates.
    bool FindProtocol(const std::string& name, std::string& protocol, std::string& error) const;
    std::vector<std::string> Aliases(const std::string& protocol) const;
    // Where the definition comes from: its '@source' fact, else the public
    // database for the shipped file and the file's path for a user's.
    std::string Source(const std::string& protocol) const;
    static constexpr const char* kPublicDatabase = "public IRP database";
    // The protocol's facts as the protocol file writes them ("@alias Pace").
    std::vector<std::string> Facts(const std::string& protocol) const;
    bool IsDecodeOnly(const std::string& protocol) const; // named by decodes, not chosen to encode
    // The shipped file's definitions that could not be read, each with its
    // place and reason; the rest of the file loads without them.
    std::vector<std::string> NotLoaded() const;
    // Adds definitions from text in the protocol file's format; fileName
    // names it in errors.
    bool AddText(const std::string& text, const std::string& fileName, std::string& error);

private:
    std::shared_ptr<const CProtocolTable> m_table;
};

} // namespace ircode
