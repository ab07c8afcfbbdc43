// What the transmission tests share: a learner on the scripted device with
// the port open, on the virtual clock, and the sub-functions they send.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "learner/IrLearner.h"
#include "platform/IrData.h"
#include "platform/SerialPort.h"
#include "sim/ScriptedDevice.h"

// A sub-function whose raw data is fixed bytes, standing in for the IR data
// library's own encoding.
class CFixedRawSubFn : public CIrSubFnObj {
public:
    explicit CFixedRawSubFn(std::string bytes) : m_strBytes(std::move(bytes)) {}
    CString GetRawIrFnData(int fnNum) override
    {
        m_nAskedFnNum = fnNum;
        return CString(m_strBytes);
    }
    std::string m_strBytes;
    int m_nAskedFnNum = -1;
};

inline void FillSubFn(CIrSubFnObj& subFn, unsigned carrier, unsigned intro, unsigned repeat,
                      std::initializer_list<UINT> table, std::initializer_list<UINT> indices)
{
    subFn.m_nCarrierCode = static_cast<unsigned char>(carrier);
    subFn.m_nIntroPairs = static_cast<unsigned char>(intro);
    subFn.m_nRepeatPairs = static_cast<unsigned char>(repeat);
    subFn.m_timingTable.RemoveAll();
    for (UINT value : table) subFn.m_timingTable.Add(value);
    subFn.m_indexSequence.RemoveAll();
    for (UINT index : indices) subFn.m_indexSequence.Add(index);
}

// Carrier 105, intro 1, repeat 2, table 22 64 342, indices 2 1 0 1 0 0.
inline void FillWorkedExample(CIrSubFnObj& subFn) { FillSubFn(subFn, 105, 1, 2, {22, 64, 342}, {2, 1, 0, 1, 0, 0}); }
inline constexpr char kWorkedExampleFrame[] = "1310FF00FF0F0069010203001600400156210100";

// T timing values and S indices, all valid, for frames of a chosen length.
inline void FillLarge(CIrSubFnObj& subFn, int tableSize, int indexCount)
{
    FillSubFn(subFn, 105, 1, 1, {}, {});
    for (int i = 0; i < tableSize; ++i) subFn.m_timingTable.Add(static_cast<UINT>(10 + i));
    for (int i = 0; i < indexCount; ++i) subFn.m_indexSequence.Add(static_cast<UINT>(i % tableSize));
}

// Handshake answers: ready readyTimes times, then not ready.
inline std::vector<int> ReadyThenNot(int readyTimes)
{
    std::vector<int> cts(static_cast<size_t>(readyTimes), 1);
    cts.push_back(0);
    return cts;
}

// A fresh clock and scripted device with the port open, for one row of a
// table; a negative readyTimes leaves the handshake always ready.
struct CRowLine {
    explicit CRowLine(int readyTimes)
    {
        EXPECT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        if (readyTimes >= 0) device.SetCtsSequence(ReadyThenNot(readyTimes));
    }
    CVirtualClock clock;
    CScopedClock scopedClock{&clock};
    CScriptedDevice device{clock};
};

class TransmitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(vptOpenPort(1, 38400, 'N', 8, 2, 0, 1), 0);
        m_learner.InitializeTestSession();
    }
    // What the host sent since the last call, and the milliseconds slept.
    std::string TakeSent()
    {
        std::string sent = m_device.Sent();
        m_device.ClearSent();
        return sent;
    }
    std::int64_t TakeSleptMs()
    {
        const std::int64_t slept = m_clock.SleptMs() - m_nSleptSeen;
        m_nSleptSeen = m_clock.SleptMs();
        return slept;
    }

    CVirtualClock m_clock;
    CScopedClock m_scopedClock{&m_clock};
    CScriptedDevice m_device{m_clock};
    CIrLearner m_learner;
    std::int64_t m_nSleptSeen = 0;
};
