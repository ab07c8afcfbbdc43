// Pulse-train retrieval: the captured marks and spaces read into the pulse
// buffers in carrier periods, timed by the device at the measured period or
// raw for a signal without usable carrier, and the device back at its prompt.
#include "ircode/analysis/PulseConversion.h"
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/SerialPort.h"

using namespace ircode;

using namespace LinkWords;

namespace {

constexpr int kTimedLimitType1 = 200;
constexpr int kTimedLimit = 2000;

// Pairs the buffers take for one reading; one fewer are delivered when the
// reply fills them.
int PairLimit(const CIrLearner& learner) { return learner.m_prefs.bExtendedCapture != 0 ? 1500 : 200; }

bool ReadsRaw(const CIrLearner& learner)
{
    const int period = learner.m_nCarrierPeriod;
    return (period > kTimedLimitType1 && learner.m_prefs.nHardwareType == 1) || period > kTimedLimit ||
           period == static_cast<int>(kNoCarrierCode);
}

} // namespace

int CIrLearner::ReadPulseTrain()
{
    if (ReadsRaw(*this)) {
        // A raw reading counts periods of the no-carrier code.
        m_nCarrierPeriod = static_cast<int>(kNoCarrierCode);
        m_nCarrierCode = kNoCarrierCode;
        m_nPairCount = ReadRawPulses();
    } else {
        m_nPairCount = ReadTimedPulses();
    }
    vptSendString(kEscapeText);
    if (!WaitForChar(kPrompt, kPromptLimitMs)) return 0;
    return m_nPairCount >= 2 && s_bAbortRequested.load() == 0 ? 1 : 0;
}

int CIrLearner::ReadTimedPulses()
{
    const int limit = PairLimit(*this);
    DrainInput();
    CString command;
    if (m_prefs.nHardwareType == 2)
        command.Format(kTimedReportFormat, m_nCarrierPeriod);
    else
        command.Format(kTimedReportType1Format, m_nCarrierPeriod);
    vptSendString(command);
    if (!WaitForChar('\n', kTimedReplyLimitMs)) return 0;

    int count = limit - 1;
    for (int i = 0; i < limit; ++i) {
        const int mark = ReadHexNumber();
        if (mark == 0) {
            // The last pair's space is unknown: it takes its mark's length.
            if (i > 0) m_spaces[i - 1] = m_marks[i - 1];
            count = i;
            break;
        }
        m_marks[i] = mark;
        const int space = ReadHexNumber();
        if (space == 0) {
            count = i;
            break;
        }
        m_spaces[i] = space;
    }

    PulseConversion::FoldNearValues(m_marks, m_spaces, count);
    for (int p = 0; p < count; ++p) {
        m_marks[p] = PulseConversion::TimedMark(m_marks[p], m_nCarrierPeriod);
        m_spaces[p] = PulseConversion::TimedSpace(m_spaces[p], m_nCarrierPeriod);
    }
    return count;
}

int CIrLearner::ReadRawPulses()
{
    const int limit = PairLimit(*this);
    const int divisor = PulseConversion::RawDivisor(m_prefs.nSampleRate);
    DrainInput();
    vptSendString(kRawReport);
    if (!WaitForChar('\n', kReportLimitMs)) return 0;

    for (int i = 0; i < limit; ++i) {
        const int markWord = ReadHexNumber();
        if (markWord == 0) return i;
        const int spaceWord = ReadHexNumber();
        const PulseConversion::tagRawPair pair =
            PulseConversion::RawPair(markWord / divisor, spaceWord / divisor, m_nCarrierPeriod);
        m_marks[i] = pair.nMark;
        m_spaces[i] = pair.nSpace;
        if (pair.bEndsTrain) return i + 1;
    }
    return limit - 1;
}
