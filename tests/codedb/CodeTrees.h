// Code collections made for the tests: .ir, lircd.conf and irdb CSV files
// written into a temporary tree, the shared corpus's entries as .ir files,
// and an import into a database of the test's own that keeps every message.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codedb/CodeDatabase.h"
#include "codedb/Importer.h"
#include "tests/capture/CorpusCaptures.h"
#include "tests/platform/TempProfile.h"

inline void WriteTreeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A .ir file of parsed entries: {name, protocol, address, command}.
struct CParsedKey {
    const char* pszName;
    const char* pszProtocol;
    const char* pszAddress;
    const char* pszCommand;
};

inline std::string IrFile(const std::vector<CParsedKey>& keys, const std::string& raw = "")
{
    std::string text = "Filetype: IR signals file\nVersion: 1\n";
    for (const CParsedKey& key : keys)
        text += std::string("# \nname: ") + key.pszName + "\ntype: parsed\nprotocol: " + key.pszProtocol +
                "\naddress: " + key.pszAddress + "\ncommand: " + key.pszCommand + "\n";
    return text + raw;
}

inline std::string RawEntry(const std::string& name, const std::vector<int>& durations, int carrierHz = 38000)
{
    std::string text =
        "# \nname: " + name + "\ntype: raw\nfrequency: " + std::to_string(carrierHz) + "\nduty_cycle: 0.330000\ndata:";
    for (int us : durations) text += " " + std::to_string(us);
    return text + "\n";
}

struct CImportRunResult {
    bool bOk = false;
    std::string strError;
    CImportReport report;
    std::vector<std::string> messages; // "PATH: what"
    std::string Messages() const
    {
        std::string all;
        for (const std::string& message : messages) all += message + "\n";
        return all;
    }
};

inline CImportRunResult Import(CCodeDatabase& db, const std::string& path, const std::string& collection = "")
{
    CImportRunResult result;
    CImportOptions options;
    options.strCollection = collection;
    result.bOk = ImportTree(
        db, ircode::CProtocolSet::Shipped(), path, options,
        [&](const std::string& where, const std::string& what) { result.messages.push_back(where + ": " + what); },
        result.report, result.strError);
    return result;
}

inline long long CountOf(CSqlite& db, const std::string& sql)
{
    CStatement statement;
    std::string error;
    EXPECT_TRUE(statement.Prepare(db, sql.c_str(), error)) << error;
    return statement.Step() ? statement.Int(0) : -1;
}
inline long long CountOf(CCodeDatabase& db, const std::string& sql) { return CountOf(db.Sql(), sql); }

// The corpus's raw and parsed rows as .ir files by their source path, the
// entries in their file's order; empty without the corpus.
inline std::map<std::string, std::string> CorpusIrFiles()
{
    const std::string dir = CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus");
    std::map<std::string, std::string> files;
    for (const char* table : {"raw-signals.tsv", "parsed-signals.tsv"}) {
        for (const std::vector<std::string>& f : CorpusRows(dir, table)) {
            const size_t hash = f.size() >= 5 ? f[1].find('#') : std::string::npos;
            const size_t colon = hash == std::string::npos ? hash : f[1].find(':', hash);
            if (colon == std::string::npos) continue;
            std::string& file = files[f[1].substr(0, hash)];
            if (file.empty()) file = "Filetype: IR signals file\nVersion: 1\n";
            file += "# \nname: " + f[1].substr(colon + 1) + "\n";
            if (std::string(table) == "raw-signals.tsv")
                file += "type: raw\nfrequency: " + f[2] + "\nduty_cycle: " + f[3] + "\ndata: " + f[4] + "\n";
            else
                file += "type: parsed\nprotocol: " + f[2] + "\naddress: " + f[3] + "\ncommand: " + f[4] + "\n";
        }
    }
    return files;
}
