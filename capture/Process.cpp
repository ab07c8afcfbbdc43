// Learned-function assembly: Process drives the analysis of a captured
// signal (carrier, pulse train, timing table, repeat frame) and assembles the
// new sub-function, asking the user about a signal without repeats.
#include <memory>

#include "capture/CaptureSession.h"
#include "capture/LearnTask.h"
#include "capture/TableArrays.h"
#include "capture/TransmitTypeDlg.h"
#include "ircode/analysis/Assembly.h"
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/LengthyOp.h"
#include "platform/SerialPort.h"

using namespace LinkWords;

namespace {

using CaptureSession::kFullNormalCapture;
constexpr int kLargestFnSize = 217;

bool NoAbortPending() { return CIrLearner::s_bAbortRequested.load() == 0; }

// The device asked back to its prompt after a failure or an abort; true
// when it came.
bool RecallDevice(CIrLearner& learner)
{
    CIrLearner::s_bAbortRequested.store(0);
    vptSendString(kEscapeText);
    return learner.WaitForChar(kPrompt, kPromptLimitMs) != 0;
}

CIrSubFnObj* FailAfterReading(CIrLearner& learner, CLearnTask& task, int status)
{
    learner.DrainInput();
    RecallDevice(learner);
    learner.m_nLastError = status;
    task.End();
    return nullptr;
}

void FindFrame(CIrLearner& learner, CIrSubFnObj* subFn, int noRepeatSearch, int& intro, int& repeat)
{
    if (noRepeatSearch == 0 && NoAbortPending()) {
        learner.FindRepeat(subFn, &intro, &repeat);
    } else {
        intro = learner.m_nPairCount;
        repeat = 0;
    }
}

// A full normal capture whose frame holds 67 pairs or more is read again
// with the extended limit (true); an extended capture whose frame holds 66
// or fewer turns the limit off for later learns.
bool NeedsExtendedReading(CIrLearner& learner, int frame)
{
    int& extended = learner.m_prefs.bExtendedCapture;
    if (extended == 0 && learner.m_nPairCount == kFullNormalCapture && 3 * frame > kFullNormalCapture) {
        extended = 1;
        return true;
    }
    if (extended == 1 && 3 * frame < kFullNormalCapture) extended = 0;
    return false;
}

void WriteHeader(CIrSubFnObj& subFn, unsigned carrierCode, int intro, int repeat, unsigned char callerByte)
{
    subFn.m_nCarrierCode = static_cast<unsigned char>(carrierCode & 0xFF);
    subFn.m_nIntroPairs = static_cast<unsigned char>(intro & 0xFF);
    subFn.m_nRepeatPairs = static_cast<unsigned char>(repeat & 0xFF);
    subFn.m_nCallerByte = callerByte;
}

// A frame without repeat is sent continuously (all of it repeated) or once,
// as the user answers; a dialog closed without OK answers continuous.
void ChooseTransmissionType(CIrLearner& learner, CIrSubFnObj& subFn, int intro)
{
    CIrLearner::tagPreferences& prefs = learner.m_prefs;
    if (prefs.bDontAsk == 0) {
        CTransmitTypeDlg dialog(nullptr);
        dialog.DoModal();
        prefs.bContinuous = dialog.m_nTransmitType == 0 ? 1 : 0;
        prefs.bDontAsk = dialog.m_bDontAskAgain;
    }
    if (prefs.bContinuous != 0) {
        subFn.m_nIntroPairs = 0;
        subFn.m_nRepeatPairs = static_cast<unsigned char>(intro & 0xFF);
    }
}

void FinishTimingTable(CIrSubFnObj& subFn, unsigned carrierCode)
{
    if (subFn.m_timingTable.IsEmpty())
        Beep(0, 0);
    else
        ModifyArray(subFn.m_timingTable,
                    [&](std::vector<unsigned>& table) { ircode::Assembly::BoundFinalGap(table, carrierCode); });
}

} // namespace

CIrSubFnObj* CIrLearner::Process(unsigned char callerByte, int noRepeatSearch)
{
    CLearnTask task;
    task.WaitAndStart();
    m_nLastError = IRL_SUCCESS;

    // A measurement that failed on a learner without a carrier code ends the
    // learn; otherwise the signal is read raw as one without usable carrier.
    if (!CaptureSession::MeasureCarrier(*this)) {
        m_nLastError = IRL_ERR_TIMING;
        return nullptr;
    }
    auto subFn = std::make_unique<CIrSubFnObj>();

    int intro = 0;
    int repeat = 0;
    do {
        if (!ReadPulseTrain()) return FailAfterReading(*this, task, IRL_ERR_RETRIEVE);
        if (NoAbortPending()) {
            if (!BuildDurationTable(subFn.get(), m_nPairCount)) return FailAfterReading(*this, task, IRL_ERR_TIMING);
            if (NoAbortPending()) GroupDurations(subFn.get());
        }
        FindFrame(*this, subFn.get(), noRepeatSearch, intro, repeat);
    } while (NeedsExtendedReading(*this, intro + repeat));

    if (NoAbortPending()) BuildDurationTable(subFn.get(), intro + repeat);
    WriteHeader(*subFn, m_nCarrierCode, intro, repeat, callerByte);
    if (repeat == 0 && noRepeatSearch == 0) ChooseTransmissionType(*this, *subFn, intro);
    ModifyArray(subFn->m_indexSequence, [&](std::vector<unsigned>& indices) {
        ircode::Assembly::AppendIndexSequence(ArrayView(subFn->m_timingTable), m_marks, m_spaces, intro + repeat,
                                              indices);
    });
    FinishTimingTable(*subFn, m_nCarrierCode);

    const bool aborted = !NoAbortPending();
    task.End();
    if (aborted) {
        subFn.reset();
        const bool back = RecallDevice(*this);
        if (back) DrainInput();
        m_nLastError = back ? IRL_ERR_ABORT : IRL_ERR_COMM;
        return nullptr;
    }
    if (subFn->GetFnSize() > kLargestFnSize) m_nLastError = IRL_ERR_SIZE;
    return subFn.release();
}
