// A thin RAII layer over SQLite: the connection, prepared statements and
// transactions, each closed or rolled back on every path out. Errors come
// back as text from SQLite's own message; nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class CSqlite {
public:
    CSqlite() = default;
    ~CSqlite();
    CSqlite(const CSqlite&) = delete;
    CSqlite& operator=(const CSqlite&) = delete;

    // readOnly opens an existing file only; otherwise it is created.
    bool Open(const std::string& path, bool readOnly, std::string& error);
    bool Exec(const char* sql, std::string& error);
    sqlite3* Handle() const { return m_db; }
    std::string Message() const;
    long long LastId() const;
    int Changes() const;

private:
    sqlite3* m_db = nullptr;
};

class CStatement {
public:
    CStatement() = default;
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    bool Prepare(const CSqlite& db, const char* sql, std::string& error);
    bool IsReady() const { return m_stmt != nullptr; }
    // Binds from 1, as SQLite counts; a reset leaves the bindings.
    void Bind(int index, long long value);
    void Bind(int index, std::string_view text);
    void BindBlob(int index, std::string_view bytes);
    void BindNull(int index);
    // True for a row, false when done or failed (Failed() tells which).
    bool Step();
    bool Failed() const { return m_bFailed; }
    // Runs a statement that returns no rows, then resets it.
    bool Run(std::string& error);
    void Reset();

    long long Int(int column) const;
    std::string Text(int column) const;
    std::string_view Blob(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
    bool m_bFailed = false;
};

// BEGIN IMMEDIATE at construction (the write lock taken at once, so two
// writers wait for each other rather than fail half-way); rolled back when
// not committed.
class CTransaction {
public:
    explicit CTransaction(CSqlite& db);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    bool Began(std::string& error) const;
    bool Commit(std::string& error);

private:
    CSqlite& m_db;
    bool m_bOpen = false;
    std::string m_strError;
};
