// The candidate ranking of identify.
#include "codedb/Identify.h"

#include <algorithm>
#include <cmath>

namespace {

// A code found by its timing alone could be another code of the same shape.
constexpr double kTimingWeight = 0.5;

} // namespace

// Must succeed before the first Add, which runs on the statements prepared here.
bool CIdentifier::Prepare(std::string& error)
{
    CStatement count;
    if (!count.Prepare(m_db.Sql(), "SELECT count(*) FROM file", error) ||
        !m_findCode.Prepare(m_db.Sql(), "SELECT id FROM code WHERE text = ?", error) ||
        !m_holders.Prepare(m_db.Sql(), "SELECT file, key FROM signal WHERE code = ?", error) ||
        !m_fileInfo.Prepare(m_db.Sql(),
                            "SELECT f.id, c.name, f.path, f.kind, f.brand, f.device_type, f.model, f.codeset"
                            " FROM file f JOIN collection c ON c.id = f.collection WHERE f.id = ?",
                            error))
        return false;
    // The count is taken once, so every code learned afterwards is weighed against the same number
    // of files.
    m_nFiles = count.Step() ? count.Int(0) : 0;
    return true;
}

// Fills m_info for a file on first use, so a file matched by several learned codes is queried
// once. Rank reads m_info without checking, so each scored file has to pass through here first.
bool CIdentifier::Info(long long fileId, std::string& error)
{
    if (m_info.count(fileId)) return true;
    m_fileInfo.Bind(1, fileId);
    if (!m_fileInfo.Step()) {
        m_fileInfo.Reset();
        return error = m_db.Sql().Message(), false;
    }
    CFileInfo& info = m_info[fileId];
    info.file = CFileRecord{m_fileInfo.Int(0),  m_fileInfo.Text(1), m_fileInfo.Text(2), m_fileInfo.Text(3),
                            m_fileInfo.Text(4), m_fileInfo.Text(5), m_fileInfo.Text(6)};
    // A null codeset is told apart from the number 0: files without one must not be folded
    // together as copies.
    info.bHasCodeset = !m_fileInfo.IsNull(7);
    info.nCodeset = m_fileInfo.Int(7);
    m_fileInfo.Reset();
    return true;
}

bool CIdentifier::Add(const CCodeKey& key, bool& isNew, std::string& error)
{
    // Recorded before the lookup, so a code the database does not hold still counts in Learned().
    isNew = m_learned.insert(key.strText).second;
    if (!isNew) return true;
    m_findCode.Bind(1, key.strText);
    const bool known = m_findCode.Step();
    const long long code = known ? m_findCode.Int(0) : 0;
    m_findCode.Reset();
    std::map<long long, std::vector<std::string>> holders;
    // Rows are grouped by file, so a file holding the code under two key names scores once, and
    // holders.size() counts files, not rows.
    if (known) {
        m_holders.Bind(1, code);
        while (m_holders.Step()) holders[m_holders.Int(0)].push_back(m_holders.Text(1));
        // Step ends the loop both at the last row and on an error; Failed tells the two apart and
        // is asked before Reset.
        const bool failed = m_holders.Failed();
        m_holders.Reset();
        if (failed) return error = m_db.Sql().Message(), false;
    }
    // Inverse document frequency: a code in every file weighs nothing.
    const double rarity =
        holders.empty() ? 0 : std::log(static_cast<double>(m_nFiles + 1) / static_cast<double>(holders.size()));
    for (const auto& [file, keys] : holders) {
        if (!Info(file, error)) return false;
        CScore& score = m_scores[file];
        ++(key.IsTiming() ? score.nTiming : score.nExact);
        // With 999 files and a code held by 10 of them, rarity is ln(1000 / 10), about 4.6: an
        // exact match adds 4.6, a timing match 2.3.
        score.dScore += rarity * (key.IsTiming() ? kTimingWeight : 1.0);
        // One name is kept per matched code, so the list stays as long as nExact + nTiming.
        score.keys.push_back(keys.front());
    }
    Rank();
    return true;
}

// Rebuilds the ranking from m_scores each time, so folding never loses a file's score: a copy
// folded now can lead its codeset after the next code.
void CIdentifier::Rank()
{
    m_ranked.clear();
    for (const auto& [file, score] : m_scores) {
        CCandidate candidate;
        candidate.file = m_info[file].file;
        candidate.nExact = score.nExact;
        candidate.nTiming = score.nTiming;
        candidate.nKeysMatched = score.nExact + score.nTiming;
        candidate.dScore = score.dScore;
        candidate.matchedKeys = score.keys;
        m_ranked.push_back(std::move(candidate));
    }
    // The number of keys matched comes first, so three timing matches rank above two exact ones.
    // Collection and path settle full ties, which keeps the order repeatable.
    std::sort(m_ranked.begin(), m_ranked.end(), [](const CCandidate& a, const CCandidate& b) {
        if (a.nKeysMatched != b.nKeysMatched) return a.nKeysMatched > b.nKeysMatched;
        if (a.nExact != b.nExact) return a.nExact > b.nExact;
        if (a.dScore != b.dScore) return a.dScore > b.dScore;
        if (a.file.strCollection != b.file.strCollection) return a.file.strCollection < b.file.strCollection;
        return a.file.strPath < b.file.strPath;
    });
    // Copies of one remote (the same set of codes) are one candidate: the
    // first in the order above stands for them.
    std::map<long long, std::size_t> firstOfCodeset;
    std::vector<CCandidate> folded;
    for (CCandidate& candidate : m_ranked) {
        const CFileInfo& info = m_info[candidate.file.nId];
        if (info.bHasCodeset) {
            // folded.size() is the index this candidate gets if it is pushed below. Codesets 7, 7,
            // 3 in ranked order store 7 at index 0, raise its nCopies to 2, then store 3 at index
            // 1.
            const auto [it, added] = firstOfCodeset.try_emplace(info.nCodeset, folded.size());
            if (!added) {
                ++folded[it->second].nCopies;
                continue;
            }
        }
        folded.push_back(std::move(candidate));
    }
    m_ranked = std::move(folded);
    m_nRemaining = 0;
    // Counted after folding, so copies of one remote count once. With no candidates the loop does
    // not run and front() is not touched.
    for (const CCandidate& candidate : m_ranked)
        if (candidate.nKeysMatched == m_ranked.front().nKeysMatched) ++m_nRemaining;
}

bool CIdentifier::WasLearned(long long fileId, const std::string& keyName) const
{
    // Looked up with find, so asking about a file without a score adds no empty entry that Rank
    // would list.
    const auto it = m_scores.find(fileId);
    return it != m_scores.end() &&
           std::find(it->second.keys.begin(), it->second.keys.end(), keyName) != it->second.keys.end();
}
