// The RAII layer over SQLite's C interface.
#include "codedb/Sqlite.h"

#include <sqlite3.h>

namespace {

// How long a reader or writer waits for another's lock before it gives up.
constexpr int kBusyWaitMs = 10000;

} // namespace

// sqlite3_close_v2 puts off the real close while statements are still unfinalized, so a CStatement
// may be destroyed after its connection.
CSqlite::~CSqlite()
{
    if (m_db) sqlite3_close_v2(m_db);
}

bool CSqlite::Open(const std::string& path, bool readOnly, std::string& error)
{
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // SQLite usually hands back a handle even when the open fails. It holds the error message and
    // must still be closed, so the message is copied first.
    if (sqlite3_open_v2(path.c_str(), &m_db, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        error = path + ": " + (m_db ? sqlite3_errmsg(m_db) : "cannot open");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    return true;
}

// Runs several statements separated by semicolons in order and stops at the first that fails;
// those before it are undone only if the caller holds a transaction.
bool CSqlite::Exec(const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : "SQLite failed";
    // The message is allocated by SQLite and must be released with its own function, after the
    // copy into error.
    sqlite3_free(message);
    return false;
}

std::string CSqlite::Message() const { return m_db ? sqlite3_errmsg(m_db) : "no database"; }
long long CSqlite::LastId() const { return sqlite3_last_insert_rowid(m_db); }
int CSqlite::Changes() const { return sqlite3_changes(m_db); }

CStatement::~CStatement()
{
    if (m_stmt) sqlite3_finalize(m_stmt);
}

bool CStatement::Prepare(const CSqlite& db, const char* sql, std::string& error)
{
    m_db = db.Handle();
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(m_db);
    return false;
}

void CStatement::Bind(int index, long long value) { sqlite3_bind_int64(m_stmt, index, value); }
void CStatement::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so callers may bind
    // temporaries such as relative.string().
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
void CStatement::BindBlob(int index, std::string_view bytes)
{
    sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}
void CStatement::BindNull(int index) { sqlite3_bind_null(m_stmt, index); }

bool CStatement::Step()
{
    const int result = sqlite3_step(m_stmt);
    m_bFailed = result != SQLITE_ROW && result != SQLITE_DONE;
    return result == SQLITE_ROW;
}

// The message is read before Reset, which also clears m_bFailed.
bool CStatement::Run(std::string& error)
{
    Step();
    const bool ok = !m_bFailed;
    if (!ok) error = sqlite3_errmsg(m_db);
    Reset();
    return ok;
}

void CStatement::Reset()
{
    sqlite3_reset(m_stmt);
    m_bFailed = false;
}

// NULL reads as 0 here; where the two must be told apart, IsNull has to be asked.
long long CStatement::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
std::string CStatement::Text(int column) const
{
    // The text is fetched before its length, because the fetch may convert the value and change
    // its byte count.
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                : std::string();
}
// The view points into SQLite's memory and holds only until the next Step, Reset or the
// statement's end.
std::string_view CStatement::Blob(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    return data ? std::string_view(static_cast<const char*>(data),
                                   static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                : std::string_view();
}
bool CStatement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

// A constructor can't return an error, so the text is kept for Began, which callers must check
// before writing.
CTransaction::CTransaction(CSqlite& db) : m_db(db) { m_bOpen = m_db.Exec("BEGIN IMMEDIATE", m_strError); }

CTransaction::~CTransaction()
{
    std::string ignored;
    if (m_bOpen) m_db.Exec("ROLLBACK", ignored);
}

bool CTransaction::Began(std::string& error) const
{
    if (!m_bOpen) error = m_strError;
    return m_bOpen;
}

// If COMMIT fails, m_bOpen stays true and the destructor rolls back.
bool CTransaction::Commit(std::string& error)
{
    if (!m_bOpen) return error = m_strError, false;
    if (!m_db.Exec("COMMIT", error)) return false;
    m_bOpen = false;
    return true;
}
