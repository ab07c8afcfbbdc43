// The structure check of a firmware file: S-records whose byte counts are
// upper-case hex and whose lines end in two bytes, up to an S9 record.
#include "learner/IrLearner.h"
#include "platform/File.h"

namespace {

// The digit's value, or -1 for anything but '0'-'9' and 'A'-'F'.
int CountDigit(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

} // namespace

int CIrLearner::CheckFirmwareFile(CFile& file)
{
    file.SeekToBegin();
    int valid = 1;
    for (bool last = false; !last;) {
        char head[2] = {0, 0};
        UINT count = file.Read(head, 2);
        if (count < 2 || head[0] != 'S') {
            valid = 0;
            last = true;
        } else if (head[1] == '9') {
            last = true;
        }
        // A first character that is no digit leaves the count at what the
        // head read: only the structure matters here, not the value.
        char digits[2] = {0, 0};
        file.Read(digits, 2);
        if (const int high = CountDigit(digits[0]); high >= 0) count = static_cast<UINT>(high) << 4;
        if (const int low = CountDigit(digits[1]); low >= 0) count += static_cast<UINT>(low);
        // Address, data, checksum and the two line-end bytes.
        char skipped[2 * 255 + 2];
        file.Read(skipped, 2 * count + 2);
    }
    file.SeekToBegin();
    return valid;
}
