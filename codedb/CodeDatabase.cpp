// Opening the code database and the reads of it.
#include "codedb/CodeDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "codedb/Schema.h"

namespace {

constexpr const char* kFileColumns = "SELECT f.id, c.name, f.path, f.kind, f.brand, f.device_type, f.model FROM file f"
                                     " JOIN collection c ON c.id = f.collection ";

CFileRecord FileOf(const CStatement& row)
{
    return CFileRecord{row.Int(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Text(5), row.Text(6)};
}

// The text as a LIKE pattern that matches it anywhere, its own % and _ literal.
std::string LikePattern(const std::string& text)
{
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

} // namespace

bool CCodeDatabase::Open(const std::string& path, bool forWriting, std::string& error)
{
    m_strPath = path;
    std::error_code ec;
    if (!forWriting && !std::filesystem::exists(path, ec))
        return error = "no code database at " + path + " (irlearner db import PATH makes one)", false;
    if (forWriting) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty() && !std::filesystem::create_directories(folder, ec) && ec)
            return error = folder.string() + ": " + ec.message(), false;
    }
    if (!m_db.Open(path, false, error)) return false;
    // Another program's file is left exactly as it is.
    int version = 0;
    if (!SchemaVersion(m_db, version, error)) return error = path + ": " + error, false;
    // WAL: readers see the last commit while an import writes, and take no
    // lock it waits for. NORMAL syncing in WAL mode loses at most the last
    // commits on a power cut and never leaves the file inconsistent.
    if (!m_db.Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON", error) ||
        (version != CurrentSchemaVersion() && !MigrateSchema(m_db, error)))
        return error = path + ": " + error, false;
    return true;
}

bool CCodeDatabase::File(long long id, CFileRecord& file, std::string& error)
{
    CStatement statement;
    if (!statement.Prepare(m_db, (std::string(kFileColumns) + "WHERE f.id = ?").c_str(), error)) return false;
    statement.Bind(1, id);
    if (statement.Step()) return file = FileOf(statement), true;
    error = statement.Failed() ? m_db.Message() : "no file with id " + std::to_string(id);
    return false;
}

bool CCodeDatabase::Signals(long long fileId, std::vector<CSignalRecord>& signals, std::string& error)
{
    CStatement statement;
    if (!statement.Prepare(m_db,
                           "SELECT s.key, c.text, s.raw FROM signal s JOIN code c ON c.id = s.code"
                           " WHERE s.file = ? ORDER BY s.rowid",
                           error))
        return false;
    statement.Bind(1, fileId);
    signals.clear();
    while (statement.Step())
        signals.push_back(CSignalRecord{statement.Text(0), statement.Text(1), std::string(statement.Blob(2))});
    return !statement.Failed() || (error = m_db.Message(), false);
}

bool CCodeDatabase::Search(const std::string& text, std::vector<CFileRecord>& files, std::string& error)
{
    CStatement statement;
    const std::string sql = std::string(kFileColumns) +
                            "WHERE f.brand LIKE ?1 ESCAPE '\\' OR f.model LIKE ?1 ESCAPE '\\'"
                            " OR f.path LIKE ?1 ESCAPE '\\' OR f.device_type LIKE ?1 ESCAPE '\\'"
                            " OR EXISTS (SELECT 1 FROM signal s WHERE s.file = f.id AND s.key LIKE ?1 ESCAPE '\\')"
                            " ORDER BY f.brand, f.path";
    if (!statement.Prepare(m_db, sql.c_str(), error)) return false;
    statement.Bind(1, LikePattern(text));
    files.clear();
    while (statement.Step()) files.push_back(FileOf(statement));
    return !statement.Failed() || (error = m_db.Message(), false);
}

bool CCodeDatabase::Stats(CDatabaseStats& stats, std::string& error)
{
    stats = CDatabaseStats{};
    const std::pair<const char*, long long*> counts[] = {
        {"SELECT count(*) FROM collection", &stats.nCollections},
        {"SELECT count(*) FROM file", &stats.nFiles},
        {"SELECT count(*) FROM signal", &stats.nSignals},
        {"SELECT count(*) FROM code", &stats.nCodes},
    };
    for (const auto& [sql, value] : counts) {
        CStatement statement;
        if (!statement.Prepare(m_db, sql, error)) return false;
        *value = statement.Step() ? statement.Int(0) : 0;
    }
    CStatement perCode;
    if (!perCode.Prepare(m_db, "SELECT c.text, count(*) FROM signal s JOIN code c ON c.id = s.code GROUP BY s.code",
                         error))
        return false;
    std::map<std::string, long long> perProtocol;
    while (perCode.Step()) {
        const std::string text = perCode.Text(0);
        const bool timing = !text.empty() && text[0] == '~';
        if (timing) stats.nTimingSignals += perCode.Int(1);
        perProtocol[timing ? "(timing only)" : text.substr(0, text.find(' '))] += perCode.Int(1);
    }
    stats.protocols.assign(perProtocol.begin(), perProtocol.end());
    std::stable_sort(stats.protocols.begin(), stats.protocols.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::error_code ec;
    for (const char* suffix : {"", "-wal"}) {
        const auto size = std::filesystem::file_size(m_strPath + suffix, ec);
        if (!ec) stats.nBytes += static_cast<long long>(size);
    }
    return true;
}
