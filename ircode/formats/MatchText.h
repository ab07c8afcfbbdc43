// How a decode is shown: the one-line text the command prints and the JSON
// list that learn, decode and encode put under "decoded".
#pragma once

#include <string>
#include <vector>

#include "ircode/protocols/Protocols.h"

namespace ircode {

// "NEC1 D=4 F=8 (.ir NEC address 0x04 command 0x08)"; "none" for no match.
// A fit that explains only part of the signal says "(frame only)" after
// its parameters.
std::string MatchText(const CProtocolMatch& match);
// The same, added to text: many decodes make one line without copies.
void AppendMatchText(std::string& text, const CProtocolMatch& match);
void AppendMatchText(std::string& text, const CProtocolFit& fit);
// The .ir form alone: "NEC address 0x04 command 0x08"; "" without one.
std::string FlipperText(const CProtocolMatch& match);
// [{"protocol": ..., "address": ..., "command": ..., "name": ..., "parameters": {...},
//   "repeat_decoded": ..., "toggle": ..., "partial": ...}, ...], best first;
// "[]" for none. "partial": the fit explains only part of the signal.
std::string DecodedJson(const std::vector<CProtocolMatch>& matches);
// The same list of fits, added to text.
void AppendDecodedJson(std::string& text, const std::vector<CProtocolFit>& fits);

} // namespace ircode
