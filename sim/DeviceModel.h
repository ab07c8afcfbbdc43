// The learner device model: one state machine, bytes in and timed bytes out.
// It knows nothing of transports; the in-process line and the pseudo-terminal
// feed it host bytes with the host's line rate and the time, and take the
// bytes that are due.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/Signal.h"

// What the device is sending with the "S" frame or the stored-code command.
struct CDeviceTransmission {
    bool bActive = false;
    bool bLearnedFrame = false;     // from "S" (else a stored code from C1)
    int nFrameByte = 0;
    int nCarrierCode = 0;
    int nIntroPairs = 0;
    int nRepeatPairs = 0;
    std::vector<unsigned> timingTable;
    std::vector<unsigned> indices;  // two per packed byte
    std::string strFrameHex;        // the frame text as it came
    char chCommand = 0;             // stored code: the command character
    std::string strStoredHex;       // stored code: the hex text after "1"
    int nRepeatCommands = 0;        // stored code: "2" commands since the code
    int nStarts = 0;                // frames or codes started so far
    int nStops = 0;                 // stop frames or "C0" received
};

class CDeviceModel {
public:
    // hardwareType 1: answers the escape byte with "A>", never switches rate,
    // times with T; 2: answers '>', starts at 19200 and moves with B1/B0.
    explicit CDeviceModel(int hardwareType = 2);

    // --- the line ---------------------------------------------------------
    // A byte from the host, sent at hostBaud, arriving at nowUs.
    void Receive(std::uint8_t byte, int hostBaud, std::int64_t nowUs);
    // The next byte due for the host at nowUs, or -1 when none is due yet.
    // Bytes leave paced at the device's line rate (10 bits a byte); read at
    // another rate than the device's they come out garbled.
    int Transmit(int hostBaud, std::int64_t nowUs);
    // When the next byte will be due (INT64_MAX when nothing is queued and
    // nothing is scheduled).
    std::int64_t NextDueUs() const;
    bool IsCtsReady(std::int64_t nowUs) const;
    // The line has failed (unplugged): reads report a fault from then on.
    bool IsUnplugged(std::int64_t nowUs) const;

    // --- the user's side ----------------------------------------------------
    // The key the user will press, and when: after pressDelayMs once armed
    // (-1: only when PressKey is called).
    void SetSignal(const CIrSignal& signal, int pressDelayMs = 0);
    // The user presses the key now: an armed device captures the signal.
    void PressKey(std::int64_t nowUs);

    // --- faults -------------------------------------------------------------
    void SetCtsReady(bool ready);
    void SetSilent(bool silent);          // answers nothing at all
    void SetGarbage(bool garbage);        // answers with bytes that are no protocol
    void SetChatter(bool chatter);        // sends without end (the wrong device)
    void SetUnplugAtUs(std::int64_t us);  // the line fails at that time
    void SetCtsDropAfterBytes(int bytes); // CTS goes down after that many host bytes
    void SetCutWordAfter(int words);      // the report stops in the middle of a word

    // --- what happened ------------------------------------------------------
    int HardwareType() const { return m_nHardwareType; }
    int DeviceBaud() const { return m_nDeviceBaud; }
    int SampleRate() const { return m_nSampleRate; }
    bool IsArmed() const;
    bool HasCapture() const;
    // Every byte that reached the device as it decoded it (garbled ones too).
    const std::string& Received() const { return m_strReceived; }
    void ClearReceived() { m_strReceived.clear(); }
    const CDeviceTransmission& Transmission() const { return m_transmission; }
    const std::vector<std::string>& VersionLines() const { return m_versionLines; }
    // Firmware: the S-record lines received in the last upload, and its verdict
    // ('G', 'B' or 0 while none).
    const std::vector<std::string>& UploadedLines() const { return m_uploadedLines; }
    char UploadVerdict() const { return m_chUploadVerdict; }

private:
    // Implemented in sim/DeviceModel.cpp; the members below are the model's own.
    int m_nHardwareType;
    int m_nDeviceBaud = 19200;
    int m_nSampleRate = 2;
    std::string m_strReceived;
    CDeviceTransmission m_transmission;
    std::vector<std::string> m_versionLines;
    std::vector<std::string> m_uploadedLines;
    char m_chUploadVerdict = 0;
};
