// The key a code is indexed and matched by: its protocol and parameters
// ("NEC1 D=4 F=8 S=251") where the protocol engine names it, else a timing
// fingerprint ("~" and 16 hex digits). The toggle and the repeat form (NEC1
// against NEC2, a held key against a tap) are left out, since a learned key
// and a collection's entry of the same button differ in them. Also the
// packed durations kept for codes no protocol explains.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ircode/Signal.h"
#include "ircode/protocols/Protocols.h"

struct CCodeKey {
    std::string strText;
    bool bKeepSignal = false; // no protocol explains all of it: its durations are kept
    bool IsTiming() const { return !strText.empty() && strText[0] == '~'; }
};

// Makes keys, remembering those it made: a collection repeats codes.
class CCodeKeyMaker {
public:
    explicit CCodeKeyMaker(const ircode::CProtocolSet& protocols) : m_protocols(protocols) {}
    const ircode::CProtocolSet& Protocols() const { return m_protocols; }

    // Any signal: decoded, else fingerprinted. False for an empty signal.
    bool OfSignal(const ircode::CIrSignal& signal, CCodeKey& key);
    // A .ir file's parsed entry (protocol name and its address and command
    // text), keyed as the signal it stands for would decode.
    bool OfFlipper(const std::string& protocol, const std::string& address, const std::string& command, CCodeKey& key,
                   std::string& error);
    // A protocol by any of its names with its parameters (a CSV row).
    bool OfProtocol(const std::string& protocol, const std::map<std::string, long long>& parameters, CCodeKey& key,
                    std::string& error);

private:
    bool Decoded(const ircode::CIrSignal& signal, CCodeKey& key);
    const ircode::CProtocolSet& m_protocols;
    std::vector<ircode::CProtocolFit> m_fits;
    std::unordered_map<std::string, CCodeKey> m_made; // by what was asked
};

// The protocol a key names for its repeat form's relatives (NEC2 -> NEC1).
std::string_view RepeatFormOf(std::string_view protocol);
// The key's protocol and parameters; false for a timing key or bad text.
bool ParseCodeKey(std::string_view text, std::string& protocol, std::map<std::string, long long>& parameters);
// The timing fingerprint: the first frame's marks and spaces, each sorted
// into duration classes, as the sequence of classes. Jitter within a class
// and the carrier (which many captures do not measure) leave it alone.
std::string TimingFingerprint(const ircode::CIrSignal& signal);

// Durations packed as variable-length integers: carrier, then the intro,
// the repeat and the ending, each with its count.
std::string PackSignal(const ircode::CIrSignal& signal);
bool UnpackSignal(std::string_view bytes, ircode::CIrSignal& signal);

// 64-bit FNV-1a, for content and code-set hashes.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 1469598103934665603ull);
