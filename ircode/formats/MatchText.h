// How a decode is shown: the one-line text the command prints and the JSON
// list that learn, decode and encode put under "decoded".
#pragma once

#include <string>
#include <vector>

#include "ircode/protocols/Protocols.h"

// "NEC1 D=4 F=8 (.ir NEC address 0x04 command 0x08)"; "none" for no match.
std::string MatchText(const CProtocolMatch& match);
// The same, added to text: many decodes make one line without copies.
void AppendMatchText(std::string& text, const CProtocolMatch& match);
void AppendMatchText(std::string& text, const CProtocolFit& fit);
// The .ir form alone: "NEC address 0x04 command 0x08"; "" without one.
std::string FlipperText(const CProtocolMatch& match);
// [{"protocol": ..., "address": ..., "command": ..., "name": ..., "parameters": {...},
//   "repeat_decoded": ..., "toggle": ...}, ...], best first; "[]" for none.
std::string DecodedJson(const std::vector<CProtocolMatch>& matches);
// The same list of fits, added to text.
void AppendDecodedJson(std::string& text, const std::vector<CProtocolFit>& fits);
