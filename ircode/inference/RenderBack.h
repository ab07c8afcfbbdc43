// The render-back check: the IRP an inference wrote, parsed and rendered by
// the protocol engine and held against the durations it was read from,
// each within the tolerance the decoder allows.
#pragma once

#include <string>
#include <vector>

#include "ircode/Signal.h"

namespace ircode {

// Every parameter at its default: what the text alone renders.
bool RenderInferredIrp(const std::string& irp, CIrSignal& rendered, std::string& error);
// Whether the rendered frame matches the measured one (its final gap only
// as far as the capture holds it); why says where not.
bool FrameMatches(const std::vector<int>& renderedUs, const std::vector<int>& measuredUs, std::string& why);

} // namespace ircode
