// The code database file: where it lives, opening it (migrated, in WAL mode
// so that readers go on while an import writes), and the reads the commands
// make of it: a file with its signals, a search, the figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codedb/Sqlite.h"

struct CFileRecord {
    long long nId = 0;
    std::string strCollection, strPath, strKind, strBrand, strDeviceType, strModel;
};

struct CSignalRecord {
    std::string strKey;
    std::string strCode; // CCodeKey's text
    std::string strRaw;  // packed durations; empty when the code says it all
};

struct CDatabaseStats {
    long long nCollections = 0, nFiles = 0, nSignals = 0, nCodes = 0, nTimingSignals = 0;
    long long nBytes = 0;                                     // the file (and its write-ahead log)
    std::vector<std::pair<std::string, long long>> protocols; // signals per protocol, most first
};

class CCodeDatabase {
public:
    // For writing: the folder and file are made when missing. For reading:
    // a missing file is an error. Either way an older schema is migrated.
    bool Open(const std::string& path, bool forWriting, std::string& error);
    CSqlite& Sql() { return m_db; }
    const std::string& Path() const { return m_strPath; }

    bool File(long long id, CFileRecord& file, std::string& error);
    bool Signals(long long fileId, std::vector<CSignalRecord>& signals, std::string& error);
    // Files whose brand, model, path or a key name holds the text (any case).
    bool Search(const std::string& text, std::vector<CFileRecord>& files, std::string& error);
    bool Stats(CDatabaseStats& stats, std::string& error);

private:
    CSqlite m_db;
    std::string m_strPath;
};
