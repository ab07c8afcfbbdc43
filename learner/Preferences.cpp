// The preference records and the four values kept in the profile.
#include "learner/IrLearner.h"
#include "platform/Profile.h"

namespace {
// Moves settings between the caller's records, the live members and the profile section named
// here. Only four values persist, so LoadPreferences leaves every other preference as it was.
constexpr const char* kSection = "IR Learner";
}

// Fills only the caller's records and leaves the members alone; port may be null here, unlike in
// SetPrefs and GetPrefs.
void CIrLearner::GetPrefDefaults(tagPreferences* prefs, tagPortSettings* port)
{
    prefs->bAutoSampleRate = 0;
    prefs->bContinuous = 1;
    prefs->bDontAsk = 0;
    prefs->nHardwareType = 0;
    prefs->nSampleRate = 2;
    prefs->nSignalOptimization = 0;
    prefs->bExtendedCapture = 0;
    prefs->nSampleLength = 2;
    if (port) port->nComPort = 0;
}

void CIrLearner::SetPrefs(tagPreferences* prefs, tagPortSettings* port)
{
    // The whole-record assignment would overwrite bExtendedCapture, so the current value is put
    // back and the caller's is ignored. GetPrefs still reports it.
    const int extended = m_prefs.bExtendedCapture;
    m_prefs = *prefs;
    m_prefs.bExtendedCapture = extended;
    m_portSettings.nComPort = port->nComPort;
}

void CIrLearner::GetPrefs(tagPreferences* prefs, tagPortSettings* port)
{
    *prefs = m_prefs;
    port->nComPort = m_portSettings.nComPort;
}

void CIrLearner::LoadPreferences()
{
    m_prefs.nSampleRate = Profile::GetInt(kSection, "SampleRate", 2);
    m_prefs.nSignalOptimization = Profile::GetInt(kSection, "SignalOptimization", 1);
    m_prefs.nSampleLength = Profile::GetInt(kSection, "SampleLength", 2);
    m_portSettings.nComPort = Profile::GetInt(kSection, "ComPort", 0);
}

void CIrLearner::SavePreferences()
{
    // One replacement of the file for all four, so the set is never half-written.
    Profile::WriteInts(kSection, {{"SampleRate", m_prefs.nSampleRate},
                                  {"SignalOptimization", m_prefs.nSignalOptimization},
                                  {"SampleLength", m_prefs.nSampleLength},
                                  {"ComPort", m_portSettings.nComPort}});
}
