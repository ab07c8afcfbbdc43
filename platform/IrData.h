// The IR data library as the learner relies on it: the learned sub-function
// (one code of a function) and the table of special carrier bands.
#pragma once

#include "platform/Collections.h"
#include "platform/Export.h"
#include "platform/String.h"

// One code: the header bytes, the timing table (distinct durations in carrier
// periods, ascending) and the index sequence (for each pair, the table
// position of its mark and then of its space).
class IRPLATFORM_API CIrSubFnObj : public CObject {
public:
    CIrSubFnObj();
    ~CIrSubFnObj() override;

    // Non-zero when the learned-code frame can state the code as it is:
    // 1 to 15 timing values, none above 65535, every index below the table
    // size, and a size (GetFnSize) of at most 255.
    int IsObjValid();
    // Bytes of the learned-code frame after its length byte: 2T + H + 10,
    // H being half the index count, rounded down.
    int GetFnSize();
    // Those bytes, with fnNum in the frame-byte place: 10 FF 00 FF, L2, fnNum,
    // carrier, intro, repeat, T, the timing values high byte first, the index
    // sequence packed two to a byte. Virtual so that a stand-in for another
    // encoding (a test's fixed bytes) can take its place.
    virtual CString GetRawIrFnData(int fnNum);

    unsigned char m_nCarrierCode = 0; // carrier period in 0.25 us; 43: no usable carrier
    unsigned char m_nIntroPairs = 0;  // pairs sent once
    unsigned char m_nRepeatPairs = 0; // pairs repeated while the key is held
    unsigned char m_nCallerByte = 0;  // the host's byte, never read back
    CUIntArray m_timingTable;
    CUIntArray m_indexSequence;
};

// One special carrier band: a measured frequency strictly inside (low, high)
// takes the band's carrier code.
class IRPLATFORM_API CCustomFreq : public CObject {
public:
    CCustomFreq(int lowHz, int highHz, int code) : m_nLowHz(lowHz), m_nHighHz(highHz), m_nCode(code) {}
    int m_nLowHz;
    int m_nHighHz;
    int m_nCode;
};

// The list of bands, owned: profile section [Custom Frequencies],
// Band<n>=<low Hz>,<high Hz>,<code> for n = 1, 2, ... up to the first
// missing key; malformed entries are skipped.
class IRPLATFORM_API CCustomFreqs : public CObList {
public:
    CCustomFreqs();
    ~CCustomFreqs() override;
    // Replaces the table with the profile's bands; 1 when the section had
    // any, else 0.
    int LoadCustomFreqs();
    void RemoveAllBands();
};
