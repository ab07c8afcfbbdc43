// Identifying a remote from a few of its keys: each learned code looked up by
// its key, every file that holds it scored by how rare the code is in the
// database (NEC address 0 says little), exact protocol matches counting
// above timing matches, and copies of one remote folded into one candidate.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "codedb/CodeDatabase.h"
#include "codedb/CodeKey.h"

struct CCandidate {
    CFileRecord file;
    int nKeysMatched = 0, nExact = 0, nTiming = 0;
    double dScore = 0;
    std::vector<std::string> matchedKeys; // the file's key names that matched, in the order learned
    int nCopies = 1;                      // files with the same codes folded into this one
};

class CIdentifier {
public:
    explicit CIdentifier(CCodeDatabase& db) : m_db(db) {}
    bool Prepare(std::string& error);
    // Adds a learned code; isNew is false (and nothing changes) when the
    // same code was learned before.
    bool Add(const CCodeKey& key, bool& isNew, std::string& error);
    // Best first: most keys matched, then the score, then the path.
    const std::vector<CCandidate>& Candidates() const { return m_ranked; }
    // Candidates that hold as many of the learned keys as the best one.
    std::size_t Remaining() const { return m_nRemaining; }
    std::size_t Learned() const { return m_learned.size(); }
    // Whether the file holds a learned code under that key name.
    bool WasLearned(long long fileId, const std::string& keyName) const;

private:
    struct CScore {
        int nExact = 0, nTiming = 0;
        double dScore = 0;
        std::vector<std::string> keys;
    };
    struct CFileInfo {
        CFileRecord file;
        long long nCodeset = 0;
        bool bHasCodeset = false;
    };
    bool Info(long long fileId, std::string& error);
    void Rank();

    CCodeDatabase& m_db;
    CStatement m_findCode, m_holders, m_fileInfo;
    long long m_nFiles = 0;
    std::set<std::string> m_learned;
    std::map<long long, CScore> m_scores;
    std::map<long long, CFileInfo> m_info;
    std::vector<CCandidate> m_ranked;
    std::size_t m_nRemaining = 0;
};
