// Rendering an inferred IRP and comparing it with the capture.
#include "ircode/inference/RenderBack.h"

#include "ircode/protocols/IrpMatchPolicy.h"
#include "ircode/protocols/IrpRender.h"

namespace ircode {

// The default values go into one environment and the result is moved into rendered only after
// parsing, evaluation and rendering have all succeeded, so on false rendered keeps what it held
// and error says which step failed.
bool RenderInferredIrp(const std::string& irp, CIrSignal& rendered, std::string& error)
{
    CIrpProtocol protocol;
    int column = 0;
    if (!ParseIrp(irp, protocol, error, column)) {
        // The parser's column counts from 0 and the message counts from 1, so a fault at the first
        // character reads "column 1".
        error = "column " + std::to_string(column + 1) + ": " + error;
        return false;
    }
    CIrpEnv env;
    env.Reset(protocol.names.size());
    // Each value is set before the next default is evaluated, so a default is worked out with the
    // earlier parameters in place.
    for (const CIrpParameter& parameter : protocol.parameters) {
        long long value = 0;
        if (!parameter.bHasDefault || !EvaluateIrp(protocol, parameter.defaultValue, env, value)) {
            error = protocol.names[size_t(parameter.nName)] + " has no value";
            return false;
        }
        env.Set(parameter.nName, value);
    }
    CIrpRendered out;
    if (!RenderIrp(protocol, env, out, error)) return false;
    rendered = CIrSignal{};
    // Adding a half before the cast rounds to the nearest hertz: 37999.6 becomes 38000, not 37999.
    rendered.nCarrierHz = int(protocol.dFrequencyHz + 0.5);
    rendered.introUs = std::move(out.intro);
    rendered.repeatUs = std::move(out.repeat);
    rendered.endingUs = std::move(out.ending);
    return true;
}

bool FrameMatches(const std::vector<int>& renderedUs, const std::vector<int>& measuredUs, std::string& why)
{
    static const CIrpMatchPolicy s_policy;
    // The measured frame may end at its last mark or inside its gap.
    const size_t marks = measuredUs.size() % 2 ? measuredUs.size() : measuredUs.size() - 1;
    // Measured runs of 67 and 68 durations both give 67 marks here, and either accepts a rendering
    // of 67 or 68. This check also keeps the loop below within renderedUs.
    if (renderedUs.size() < marks || renderedUs.size() > marks + 1) {
        why = "it renders " + std::to_string(renderedUs.size()) + " durations for the " +
              std::to_string(measuredUs.size()) + " measured";
        return false;
    }
    for (size_t i = 0; i < marks; ++i)
        if (!s_policy.Fits(measuredUs[i], renderedUs[i])) {
            why = "it renders " + std::to_string(renderedUs[i]) + " us for the " + std::to_string(measuredUs[i]) +
                  " us measured at duration " + std::to_string(i + 1);
            return false;
        }
    // The final gap is compared only when both sides have one, and passing either test is enough.
    if (marks < measuredUs.size() && marks < renderedUs.size() &&
        !s_policy.TakesTrailing(measuredUs[marks], renderedUs[marks]) &&
        !s_policy.Fits(measuredUs[marks], renderedUs[marks])) {
        why = "its final gap of " + std::to_string(renderedUs[marks]) + " us is longer than the " +
              std::to_string(measuredUs[marks]) + " us measured";
        return false;
    }
    return true;
}

} // namespace ircode
