#include "capture/CaptureSession.h"

#include "learner/LinkWords.h"
#include "platform/SerialPort.h"

using namespace LinkWords;

namespace CaptureSession {

bool Arm(CIrLearner& learner)
{
    CIrLearner::tagPreferences& prefs = learner.m_prefs;
    learner.DrainInput();
    vptSendString(kEscapeText);
    if (!learner.WaitForChar(kPrompt, kWakeLimitMs)) return false;
    learner.DrainInput();
    if (prefs.nHardwareType == 1) {
        prefs.nSampleRate = 3;
        vptSendString(kArmType1);
    } else if (prefs.bAutoSampleRate == 0) {
        CString command;
        command.Format(kSampleLengthFormat, prefs.nSampleLength);
        vptSendString(command);
        if (!learner.WaitForChar(kPrompt, kArmStepLimitMs)) return false;
        command.Format(kSampleRateFormat, prefs.nSampleRate);
        vptSendString(command);
    } else {
        vptSendString(kArmAutomatic);
    }
    return learner.WaitForChar('\n', kLineFeedLimitMs) && learner.WaitForChar('\n', kLineFeedLimitMs);
}

bool TakeByte(CIrLearner& learner, int ch)
{
    CIrLearner::tagPreferences& prefs = learner.m_prefs;
    if (prefs.bAutoSampleRate != 0 && prefs.nHardwareType == 2 && ch >= '1' && ch <= '3') prefs.nSampleRate = ch - '0';
    return ch == kPrompt;
}

bool MeasureCarrier(CIrLearner& learner)
{
    learner.m_nCarrierPeriod = learner.MeasureCarrier();
    if (learner.m_nCarrierPeriod >= 1) return true;
    if (learner.m_nCarrierCode == 0) return false;
    learner.m_nCarrierPeriod = static_cast<int>(ircode::kNoCarrierCode);
    learner.m_nCarrierCode = ircode::kNoCarrierCode;
    return true;
}

ERawRead ReadRaw(CIrLearner& learner, CRawCapture& capture)
{
    if (!MeasureCarrier(learner)) return ERawRead::NoCarrier;
    int read = learner.ReadPulseTrain();
    if (read && learner.m_nPairCount == kFullNormalCapture && learner.m_prefs.bExtendedCapture == 0) {
        learner.m_prefs.bExtendedCapture = 1;
        read = learner.ReadPulseTrain();
        learner.m_prefs.bExtendedCapture = 0;
    }
    if (!read) return ERawRead::Unread;
    capture.periods.clear();
    for (int p = 0; p < learner.m_nPairCount; ++p) {
        capture.periods.push_back(static_cast<unsigned>(learner.m_marks[p]));
        capture.periods.push_back(static_cast<unsigned>(learner.m_spaces[p]));
    }
    if (!capture.periods.empty()) capture.periods.pop_back();
    capture.nCarrierCode = learner.m_nCarrierCode;
    capture.nPairs = learner.m_nPairCount;
    return ERawRead::Read;
}

} // namespace CaptureSession
