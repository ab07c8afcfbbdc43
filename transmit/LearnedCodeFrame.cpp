/*
 * Writes a sub-function as hex text, computing sizes first because both length bytes precede the
 * data they count.
 */
#include "transmit/LearnedCodeFrame.h"

#include <cstdio>

namespace {

// Keeps only the low eight bits, so larger values are cut silently.
void AppendHexByte(CString& text, unsigned value)
{
    char hex[3];
    std::snprintf(hex, sizeof hex, "%.2X", value & 0xFF);
    text += hex;
}

} // namespace

CString BuildLearnedCodeFrame(const CIrSubFnObj& subFn, int frameByte)
{
    const CUIntArray& table = subFn.m_timingTable;
    const CUIntArray& indices = subFn.m_indexSequence;
    const unsigned tableSize = static_cast<unsigned>(table.GetSize());
    const int indexBytes = indices.GetSize() / 2;

    CString frame;
    // With 3 timing values and 6 indices this is 6 + 3 + 10 = 19, written 13; the second length is
    // 15, written 0F.
    AppendHexByte(frame, 2 * tableSize + indexBytes + 10);
    frame += "10FF00FF";
    AppendHexByte(frame, 2 * tableSize + indexBytes + 6);
    // The frame has room for one byte here, whatever int the host passed.
    AppendHexByte(frame, static_cast<unsigned>(frameByte));
    AppendHexByte(frame, subFn.m_nCarrierCode);
    AppendHexByte(frame, subFn.m_nIntroPairs);
    AppendHexByte(frame, subFn.m_nRepeatPairs);
    AppendHexByte(frame, tableSize);
    for (UINT value : table.Items()) {
        AppendHexByte(frame, value >> 8);
        AppendHexByte(frame, value);
    }
    // Indices 2 and 1 give 21; one over 15 would spill into its neighbour.
    for (int k = 0; k < indexBytes; ++k) AppendHexByte(frame, indices[2 * k] * 16 + indices[2 * k + 1]);
    return frame;
}
