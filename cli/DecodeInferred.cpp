// The inferred structure of an unnamed signal, for the commands' output.
#include "cli/DecodeInferred.h"

#include "ircode/formats/InferredText.h"
#include "ircode/inference/Infer.h"

using namespace ircode;

void AppendInferred(std::string& text, const CIrSignal& signal, bool json)
{
    CInferredSignal inferred;
    InferSignal(signal, inferred);
    if (json)
        text += ", \"inferred\": " + InferredJson(inferred);
    else
        text += "; " + InferredSummary(inferred);
}

std::string InferredLines(const CIrSignal& signal, const std::string& indent)
{
    CInferredSignal inferred;
    InferSignal(signal, inferred);
    return InferredSectionLines(inferred, indent);
}
