// The learner device model: one state machine, bytes in and timed bytes out.
// It knows nothing of transports; the in-process line and the pseudo-terminal
// feed it host bytes with the host's line rate and the time, and take the
// bytes that are due. Commands are rows of a handler table (DeviceModel.cpp).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/ReportWords.h"
#include "sim/Signal.h"

// What the device is sending with the "S" frame or the stored-code command.
struct CDeviceTransmission {
    bool bActive = false;
    bool bLearnedFrame = false; // from "S" (else a stored code from C1)
    int nFrameByte = 0;
    int nCarrierCode = 0;
    int nIntroPairs = 0;
    int nRepeatPairs = 0;
    std::vector<unsigned> timingTable;
    std::vector<unsigned> indices; // two per packed byte
    std::string strFrameHex;       // the frame text as it came
    char chCommand = 0;            // stored code: the command character
    std::string strStoredHex;      // stored code: the hex text after "1"
    int nRepeatCommands = 0;       // stored code: "2" commands since the code
    int nStarts = 0;               // frames or codes started so far
    int nStops = 0;                // stop frames or "C0" received
    int nRejected = 0;             // frames or codes that failed the check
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
    std::int64_t UnplugAtUs() const { return m_nUnplugAtUs; }

    // --- the user's side ----------------------------------------------------
    // The key the user will press, and when: after pressDelayMs once armed
    // (-1: only when PressKey is called).
    void SetSignal(const CHeldKey& key, int pressDelayMs = 0);
    // The user presses the key now: an armed device captures the signal.
    void PressKey(std::int64_t nowUs);

    // --- faults -------------------------------------------------------------
    void SetCtsReady(bool ready);
    void SetSilent(bool silent);   // answers nothing at all
    void SetGarbage(bool garbage); // answers with bytes that are no protocol
    // Sends without end (the wrong device): reports start over instead of
    // ending, and a quiet line carries '~'.
    void SetChatter(bool chatter);
    void SetUnplugAtUs(std::int64_t us); // the line fails at that time
    // CTS goes down after that many more host bytes: the device is busy and
    // loses the command it had begun (-1: CTS follows SetCtsReady alone).
    void SetCtsDropAfterBytes(int bytes);
    // Every report stops half-way through the word after the first `words`
    // and sends nothing more (-1: never).
    void SetCutWordAfter(int words);

    // --- what happened ------------------------------------------------------
    int HardwareType() const { return m_nHardwareType; }
    int DeviceBaud() const { return m_nDeviceBaud; }
    int SampleRate() const { return m_nSampleRate; }
    int SampleLength() const { return m_nSampleLength; }
    bool IsArmed() const;
    bool HasCapture() const;
    // What the receiver saw, all of it in the intro.
    const ircode::CIrSignal& Capture() const { return m_capture; }
    // Every byte that reached the device as it decoded it (garbled ones too).
    const std::string& Received() const { return m_strReceived; }
    void ClearReceived() { m_strReceived.clear(); }
    const CDeviceTransmission& Transmission() const { return m_transmission; }
    const std::vector<std::string>& VersionLines() const { return m_versionLines; }
    // Firmware: the S-record lines received in the last upload, and its verdict
    // ('G', 'B' or 0 while none).
    const std::vector<std::string>& UploadedLines() const { return m_uploadedLines; }
    char UploadVerdict() const { return m_chUploadVerdict; }
    // An upload erases the firmware as it starts: until one is confirmed good
    // the device runs only its loader, which answers the escape byte, V, B0,
    // B1 and L, and ignores every other command without an echo.
    bool FirmwareMissing() const { return m_bFirmwareMissing; }

    // The byte a line at the wrong rate makes of b: never a protocol character.
    static std::uint8_t Garble(std::uint8_t b);

private:
    enum EMode { COMMAND, FRAME, FIRMWARE };
    enum EMatch { EXACT, DECIMAL, HEX, STORED_START, STORED_REPEAT };
    struct tagCommand {
        EMatch eMatch;
        const char* szName;
        int nTypes; // bit 1: type 1, bit 2: type 2, bit 3: the loader answers it too
        void (CDeviceModel::*pHandler)(const std::string& argument);
    };
    struct tagOutByte {
        std::uint8_t byte;
        int nBaud; // the device's rate when it went out
        std::int64_t nReadyNs;
    };
    static const tagCommand s_commands[];

    // DeviceModel.cpp: line, pacing, escape, dispatch, faults.
    void Advance(std::int64_t nowNs);
    void Emit(const std::string& text) { Emit(text, m_nNowNs); }
    void Emit(const std::string& text, std::int64_t readyNs);
    void Refill();
    std::int64_t FrontDueNs() const;
    void OnCommandByte(std::uint8_t byte);
    void OnLoaderByte(std::uint8_t byte);
    void Escape();
    void Dispatch(const std::string& line);
    static bool IsLoaderCommand(const std::string& text, bool whole);
    void CmdFastRate(const std::string&);
    void CmdStartRate(const std::string&);
    void CmdVersion(const std::string&);
    void CmdUnknown(const std::string&);

    // CaptureReports.cpp: arming, the capture, W/T/Q.
    void Arm(int sampleRate, bool automatic);
    void Disarm();
    void CaptureNow(std::int64_t pressNs);
    void CompleteCapture();
    void CmdArmType1(const std::string&);
    void CmdArmAuto(const std::string&);
    void CmdSampleLength(const std::string& argument);
    void CmdArmAtRate(const std::string& argument);
    void CmdRawReport(const std::string&);
    void CmdTimedReport(const std::string&);
    void StartReport(CReportWords::EKind kind);
    void RefillReport();

    // ReceiveCommands.cpp: "S" frames, stored codes.
    void CmdFrame(const std::string&);
    void OnFrameByte(std::uint8_t byte);
    void FinishFrame();
    void CmdStopCode(const std::string&);
    void CmdStartCode(const std::string& line);
    void CmdRepeatCode(const std::string& line);

    // FirmwareUpload.cpp: 'L' and the S-records.
    void StartUpload();
    void OnFirmwareByte(std::uint8_t byte);
    bool CheckRecord(const std::string& line, bool& last);
    void FinishUpload();

    int m_nHardwareType;
    int m_nDeviceBaud = 19200;
    int m_nSampleRate = 2;
    int m_nSampleLength = 2;
    std::string m_strReceived;
    CDeviceTransmission m_transmission;
    std::vector<std::string> m_versionLines;
    std::vector<std::string> m_uploadedLines;
    char m_chUploadVerdict = 0;

    // The line.
    std::int64_t m_nNowNs = 0;
    std::int64_t m_nLineFreeNs = 0; // when the byte last sent was complete
    std::deque<tagOutByte> m_output;
    EMode m_eMode = COMMAND;
    std::string m_strLine; // command text up to CR
    int m_nHostBytes = 0;

    // Faults.
    bool m_bCtsReady = true;
    bool m_bSilent = false;
    bool m_bGarbage = false;
    bool m_bChatter = false;
    std::int64_t m_nUnplugAtUs = INT64_MAX;
    int m_nCtsDropAfter = -1;
    int m_nCutWordAfter = -1;

    // The capture: signals as received, all of them in the intro.
    ircode::CIrSignal m_signal;
    bool m_bHasSignal = false;
    int m_nPressDelayMs = 0;
    bool m_bArmed = false;
    bool m_bAutomatic = false;
    std::int64_t m_nPressNs = INT64_MAX;    // the scheduled key press
    std::int64_t m_nCapturedNs = INT64_MAX; // when the pressed key's signal is over
    ircode::CIrSignal m_pressed;            // the signal of the key being pressed
    ircode::CIrSignal m_capture;
    bool m_bHasCapture = false;
    CReportWords m_report;
    int m_nReportWords = 0;
    std::int64_t m_nReportStartNs = 0;

    // A frame after "S".
    std::string m_strFrame;
    std::size_t m_nFrameChars = 0; // expected hex characters, once L1 is known

    // A firmware upload.
    std::string m_strRecord;
    bool m_bUploadGood = true;
    bool m_bFirmwareMissing = false;
    std::string m_strUploadName;
    unsigned m_nUploadSum = 0;
};
