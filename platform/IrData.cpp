#include "platform/IrData.h"

#include <string>

#include "platform/Profile.h"

CIrSubFnObj::CIrSubFnObj() = default;
CIrSubFnObj::~CIrSubFnObj() = default;

int CIrSubFnObj::GetFnSize() { return 2 * m_timingTable.GetSize() + m_indexSequence.GetSize() / 2 + 10; }

int CIrSubFnObj::IsObjValid()
{
    const int tableSize = m_timingTable.GetSize();
    if (tableSize < 1 || tableSize > 15) return 0;
    for (UINT value : m_timingTable.Items())
        if (value > 65535) return 0;
    for (UINT index : m_indexSequence.Items())
        if (index >= static_cast<UINT>(tableSize)) return 0;
    return GetFnSize() <= 255 ? 1 : 0;
}

CString CIrSubFnObj::GetRawIrFnData(int fnNum)
{
    const int tableSize = m_timingTable.GetSize();
    const int indexBytes = m_indexSequence.GetSize() / 2;
    std::string data;
    data += '\x10';
    data += '\xFF';
    data += '\x00';
    data += '\xFF';
    data += static_cast<char>(2 * tableSize + indexBytes + 6);
    data += static_cast<char>(fnNum);
    data += static_cast<char>(m_nCarrierCode);
    data += static_cast<char>(m_nIntroPairs);
    data += static_cast<char>(m_nRepeatPairs);
    data += static_cast<char>(tableSize);
    for (UINT value : m_timingTable.Items()) {
        data += static_cast<char>((value >> 8) & 0xFF);
        data += static_cast<char>(value & 0xFF);
    }
    for (int k = 0; k < indexBytes; ++k)
        data += static_cast<char>((m_indexSequence[2 * k] * 16 + m_indexSequence[2 * k + 1]) & 0xFF);
    return CString(std::move(data));
}

CCustomFreqs::CCustomFreqs() = default;

CCustomFreqs::~CCustomFreqs() { RemoveAllBands(); }

void CCustomFreqs::RemoveAllBands()
{
    while (!IsEmpty()) delete RemoveHead();
}

int CCustomFreqs::LoadCustomFreqs()
{
    RemoveAllBands();
    for (int n = 1;; ++n) {
        const std::string key = "Band" + std::to_string(n);
        const CString text = Profile::GetString("Custom Frequencies", key.c_str(), "\x01");
        if (text == "\x01") break;
        // Three whole numbers that fit an int; scanf would cut a larger one
        // down to some other value and keep the band.
        const std::string& entry = text.Str();
        const size_t first = entry.find(','), second = entry.find(',', first + 1);
        int low = 0, high = 0, code = 0;
        if (first != std::string::npos && second != std::string::npos &&
            Profile::ParseInt(entry.substr(0, first), low) &&
            Profile::ParseInt(entry.substr(first + 1, second - first - 1), high) &&
            Profile::ParseInt(entry.substr(second + 1), code))
            AddTail(new CCustomFreq(low, high, code));
    }
    return IsEmpty() ? 0 : 1;
}
