// CFile: a file opened for byte-wise reading, with its length and a seek to
// the start. Closed by Close or the destructor.
#pragma once

#include "platform/Export.h"
#include "platform/Types.h"

class IRPLATFORM_API CFile {
public:
    enum OpenFlags : UINT { modeRead = 0, shareDenyWrite = 0x20 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile();

    BOOL Open(const char* path, UINT flags);
    // Reads up to count bytes; returns how many came (0 at the end or on error).
    UINT Read(void* buffer, UINT count);
    unsigned long long GetLength() const;
    void SeekToBegin();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
