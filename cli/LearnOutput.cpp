#include "cli/LearnOutput.h"

#include "cli/Cli.h"
#include "cli/DecodeInferred.h"
#include "cli/core/JsonOutput.h"
#include "cli/core/TextReport.h"
#include "ircode/SignalCode.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/formats/MatchText.h"
#include "ircode/formats/Pronto.h"

using namespace ircode;

bool ParseLearnFormat(const std::string& name, ELearnFormat& format)
{
    if (name == "text")
        format = ELearnFormat::Text;
    else if (name == "json")
        format = ELearnFormat::Json;
    else if (name == "pronto")
        format = ELearnFormat::Pronto;
    else
        return false;
    return true;
}

std::string ProntoOf(const CLearnedCode& code) { return FormatPronto(TimedToPronto(TimedFromLearned(code))); }

std::string FormatLearned(ELearnFormat format, int status, const std::string& message, const CLearnedCode& code,
                          std::string* gapNote)
{
    CTimedCode timed = TimedFromLearned(code);
    if (std::string note; gapNote && TimedWithGap(code, CommandProtocols(), timed, note))
        *gapNote = "Pronto hex: " + note;
    const std::string pronto = FormatPronto(TimedToPronto(timed));
    const std::vector<CProtocolMatch> decoded =
        code.indexSequence.empty() ? std::vector<CProtocolMatch>{} : CommandProtocols().Decode(SignalFromLearned(code));
    switch (format) {
    case ELearnFormat::Text:
        return FormatTextReport(code, pronto) + "protocol: " + (decoded.empty() ? "none" : MatchText(decoded.front())) +
               "\n" +
               (decoded.empty() && !code.indexSequence.empty() ? InferredLines(SignalFromLearned(code), "") : "");
    case ELearnFormat::Json: {
        // The protocols' list goes last, inside the object.
        std::string json = FormatLearnJson(status, message, code, pronto);
        const size_t end = json.rfind("\n}");
        if (end != std::string::npos) {
            std::string inferred;
            if (decoded.empty() && !code.indexSequence.empty()) AppendInferred(inferred, SignalFromLearned(code), true);
            json.insert(end, ",\n  \"decoded\": " + DecodedJson(decoded) +
                                 (inferred.empty() ? "" : ",\n  " + inferred.substr(2)));
        }
        return json;
    }
    case ELearnFormat::Pronto: break;
    }
    return pronto + "\n";
}
