// Importing a tree of code files into the database: walking it (never out
// of it), reading only the files that changed since the last import,
// keying each signal, and writing in transactions of whole files, so that a
// cut-off import leaves every file in or out and the next one goes on.
#pragma once

#include <functional>
#include <string>

#include "codedb/CodeDatabase.h"
#include "ircode/protocols/Protocols.h"

struct CImportOptions {
    std::string strCollection;           // its name; "" the tree's folder name
    std::size_t nFilesPerCommit = 256;   // whole files per transaction
    std::function<bool()> stopRequested; // checked between files
};

struct CImportReport {
    long long nAdded = 0, nChanged = 0, nUnchanged = 0, nRemoved = 0;
    long long nFailed = 0;  // files not read, each reported
    long long nIgnored = 0; // files of no collection's kind (README, pictures)
    long long nSignals = 0; // signals written
    long long nTiming = 0;  // of them, keyed by timing alone
    long long nIssues = 0;  // lines or keys skipped within files read
    bool bStopped = false;
};

// Each problem as the path (as named, joined with the file's place in the
// tree) and what is wrong: "line 7: ...".
using CImportMessage = std::function<void(const std::string& path, const std::string& message)>;

bool ImportTree(CCodeDatabase& db, const ircode::CProtocolSet& protocols, const std::string& path,
                const CImportOptions& options, const CImportMessage& message, CImportReport& report,
                std::string& error);
