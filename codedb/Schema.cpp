// The migrations, one row per version. A row is never changed once shipped:
// a change of schema is a new row.
#include "codedb/Schema.h"

#include <iterator>

namespace {

// 'IRcd': marks the file as a code database of ours.
constexpr long long kApplicationId = 0x49526364;

constexpr const char* kMigrations[] = {
    // 1: collections, their files with provenance and what was seen of each
    // (size, time, content hash) so that a re-import reads only what changed,
    // the distinct codes, and the signals of each file.
    "CREATE TABLE collection(id INTEGER PRIMARY KEY, name TEXT NOT NULL, root TEXT NOT NULL UNIQUE);"
    "CREATE TABLE file(id INTEGER PRIMARY KEY, collection INTEGER NOT NULL REFERENCES collection(id),"
    " path TEXT NOT NULL, kind TEXT NOT NULL, brand TEXT NOT NULL, device_type TEXT NOT NULL,"
    " model TEXT NOT NULL, size INTEGER, mtime INTEGER, hash INTEGER, UNIQUE(collection, path));"
    "CREATE TABLE code(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);"
    "CREATE TABLE signal(file INTEGER NOT NULL REFERENCES file(id), key TEXT NOT NULL,"
    " code INTEGER NOT NULL REFERENCES code(id), raw BLOB);"
    "CREATE INDEX signal_by_code ON signal(code, file);"
    "CREATE INDEX signal_by_file ON signal(file);",
    // 2: the hash of each file's set of codes, which finds duplicate files
    // and folds copies of one remote into one candidate. Files imported
    // before it have none: their content hash is dropped so that the next
    // import reads them again.
    "ALTER TABLE file ADD COLUMN codeset INTEGER;"
    "CREATE INDEX file_by_codeset ON file(codeset);"
    "UPDATE file SET hash = NULL;",
};

bool ReadPragma(CSqlite& db, const char* sql, long long& value, std::string& error)
{
    CStatement statement;
    if (!statement.Prepare(db, sql, error)) return false;
    value = statement.Step() ? statement.Int(0) : 0;
    if (statement.Failed()) return error = db.Message(), false;
    return true;
}

} // namespace

int CurrentSchemaVersion() { return static_cast<int>(std::size(kMigrations)); }

bool SchemaVersion(CSqlite& db, int& version, std::string& error)
{
    long long value = 0, application = 0, tables = 0;
    if (!ReadPragma(db, "PRAGMA user_version", value, error) ||
        !ReadPragma(db, "PRAGMA application_id", application, error) ||
        !ReadPragma(db, "SELECT count(*) FROM sqlite_schema", tables, error))
        return false;
    if (tables > 0 && application != kApplicationId) return error = "not a code database of irlearner", false;
    version = static_cast<int>(value);
    return true;
}

bool MigrateSchema(CSqlite& db, std::string& error, int target)
{
    if (target < 0) target = CurrentSchemaVersion();
    for (;;) {
        // The version is read under the write lock: two processes opening a
        // new file migrate it once.
        CTransaction transaction(db);
        int version = 0;
        if (!transaction.Began(error) || !SchemaVersion(db, version, error)) return false;
        if (version > CurrentSchemaVersion())
            return error = "the database has schema version " + std::to_string(version) +
                           "; this irlearner knows up to " + std::to_string(CurrentSchemaVersion()),
                   false;
        if (version >= target) return transaction.Commit(error);
        const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                  "; PRAGMA user_version = " + std::to_string(version + 1);
        if (!db.Exec(kMigrations[version], error) || !db.Exec(stamp.c_str(), error) || !transaction.Commit(error))
            return false;
    }
}
