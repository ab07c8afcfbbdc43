// The code database's schema as a list of migrations, each taking the file
// from one version to the next inside one transaction, and the check that
// a file is ours at all (its application id) before anything is written.
#pragma once

#include <string>

#include "codedb/Sqlite.h"

// The version this build writes; a file of a later one is refused.
int CurrentSchemaVersion();
// The file's version (0: empty, a new database).
bool SchemaVersion(CSqlite& db, int& version, std::string& error);
// Applies the migrations after the file's version up to `target`
// (CurrentSchemaVersion() unless a test stops earlier).
bool MigrateSchema(CSqlite& db, std::string& error, int target = -1);
