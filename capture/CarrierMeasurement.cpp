// Carrier measurement: the device's raw report of the capture, its first
// carrier cycles counted, and the carrier code and period derived from them,
// with the custom bands for codes outside the measured range.
#include "ircode/analysis/CarrierEstimate.h"
#include "learner/IrLearner.h"
#include "learner/LinkWords.h"
#include "platform/SerialPort.h"

using namespace ircode;

using namespace LinkWords;

namespace {

constexpr int kMaxCycles = 250;
constexpr int kRawModePeriod = 3000; // above every limit of timed reading

// Reads cycle pairs into the histogram; the count includes the pair that
// ended the reading.
int ReadCycles(CIrLearner& learner, CarrierEstimate::CHistogram& histogram)
{
    int pairs = 0;
    int lastSecond = -1;
    while (pairs == 0 || (pairs < kMaxCycles && lastSecond != 0)) {
        const int first = learner.ReadHexNumber();
        const int second = learner.ReadHexNumber();
        ++pairs;
        if (!histogram.Add(first + second)) break;
        if (first == 0) break;
        lastSecond = second;
    }
    return pairs;
}

// Two escape bytes, each answered by the prompt, stop the report.
bool StopReport(CIrLearner& learner)
{
    for (int i = 0; i < 2; ++i) {
        vptSendString(kEscapeText);
        if (!learner.WaitForChar(kPrompt, kPromptLimitMs)) return false;
    }
    learner.DrainInput();
    return true;
}

// The first band whose range holds the frequency strictly inside; false when
// none does.
bool FindCustomCode(const CCustomFreqs& bands, int frequency, unsigned& code)
{
    POSITION pos = bands.GetHeadPosition();
    while (pos) {
        const auto* band = static_cast<const CCustomFreq*>(bands.GetNext(pos));
        if (band->m_nLowHz < frequency && frequency < band->m_nHighHz) {
            code = static_cast<unsigned>(band->m_nCode);
            return true;
        }
    }
    return false;
}

} // namespace

int CIrLearner::MeasureCarrier()
{
    using namespace CarrierEstimate;
    CHistogram histogram;
    vptSendString(kRawReport);
    if (!WaitForChar('\n', kReportLimitMs)) return 0;
    const int pairs = ReadCycles(*this, histogram);
    histogram.SortAnalysed();
    if (!StopReport(*this)) return -1;
    if (pairs < 2) {
        m_nCarrierCode = kNoCarrierCode;
        return 0;
    }

    const double x = histogram.PeriodValue();
    m_nCarrierCode = CodeOf(x, m_prefs.nSampleRate);
    if (NeedsLookup(m_nCarrierCode)) {
        unsigned bandCode = 0;
        if (FindCustomCode(m_customFreqs, FrequencyOf(x, m_prefs.nSampleRate), bandCode)) m_nCarrierCode = bandCode;
        // A code that does not fit the learned code's byte would be stored
        // as another carrier; such a signal is read like one without carrier.
        else if (m_nCarrierCode > kHighestCarrierCode)
            m_nCarrierCode = kNoCarrierCode;
    }
    if (m_nCarrierCode == kNoCarrierCode) return kRawModePeriod;
    return static_cast<int>(x + 0.5);
}
