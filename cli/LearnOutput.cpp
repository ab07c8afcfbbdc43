#include "cli/LearnOutput.h"

#include "cli/core/JsonOutput.h"
#include "cli/core/TextReport.h"
#include "ircode/formats/Pronto.h"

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

std::string FormatLearned(ELearnFormat format, int status, const std::string& message, const CLearnedCode& code)
{
    const std::string pronto = ProntoOf(code);
    switch (format) {
    case ELearnFormat::Text: return FormatTextReport(code, pronto);
    case ELearnFormat::Json: return FormatLearnJson(status, message, code, pronto);
    case ELearnFormat::Pronto: break;
    }
    return pronto + "\n";
}
