#include "session/StatusText.h"

namespace {

constexpr const char* kUnknownStatusText = "<Unknown>";

} // namespace

const char* StatusMeaning(int status)
{
    static constexpr struct {
        int nStatus;
        const char* pszMeaning;
    } kMeanings[] = {
        {IRL_ERR_PORT, "the port did not open, or the learner gave no prompt at 38400 baud"},
        {IRL_ERR_COMM, "the learner did not answer as expected: not ready, or a reply missing"},
        {IRL_ERR_RETRIEVE, "the captured signal could not be read"},
        {IRL_ERR_TIMING, "no carrier information, or 16 or more distinct durations"},
        {IRL_ERR_SIZE, "the learned code is larger than the learner's size limit"},
        {IRL_ERR_NO_DATA, "the code holds no data"},
        {IRL_ERR_BUSY, "another learn task is running"},
        {IRL_ERR_ABORT, "cancelled"},
        {IRL_ERR_CARRIER, "the carrier code is below 43"},
        {IRL_ERR_INVALID, "the code does not fit the learner's frame"},
        {IRL_ERR_HARDWARE, "no learner of a suitable type: none detected, or not the type-2 learner"},
        {IRL_ERR_FILE_OPEN, "the firmware file did not open"},
        {IRL_ERR_FIRMWARE, "the firmware file failed its check, or the learner did not confirm it"},
    };
    for (const auto& row : kMeanings)
        if (row.nStatus == status) return row.pszMeaning;
    return "";
}

std::string StatusText(CIrLearner& learner, int status)
{
    // Several statuses have no text of their own in the library; its
    // placeholder is replaced by what the status means.
    const std::string text = learner.GetErrorMessage(status).Str();
    const char* meaning = StatusMeaning(status);
    if (text == kUnknownStatusText && *meaning)
        return std::string(meaning) + " (status " + std::to_string(status) + ")";
    return text + " (status " + std::to_string(status) + (*meaning ? std::string(": ") + meaning : "") + ")";
}
