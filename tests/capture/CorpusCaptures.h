// The real captures of the shared signal corpus (raw-signals.tsv), for the
// tests and the benchmarks. The corpus lies outside the repository: the
// directory in $IRLEARNER_CORPUS, else the one given by the caller.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CCorpusCapture {
    std::string strId;
    int nCarrierHz = 0;
    std::vector<int> durationsUs;
};

inline std::string CorpusDirectory(const std::string& fallback)
{
    const char* dir = std::getenv("IRLEARNER_CORPUS");
    return dir && *dir ? dir : fallback;
}

// The rows of one of the corpus's tables (after its header line), split at
// tabs, those of at least five fields only; empty when it cannot be read.
inline std::vector<std::vector<std::string>> CorpusRows(const std::string& directory, const std::string& table)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(directory + "/" + table);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        if (fields.size() >= 5) rows.push_back(std::move(fields));
    }
    return rows;
}

// Empty when the file cannot be read.
inline std::vector<CCorpusCapture> LoadCorpusCaptures(const std::string& directory)
{
    std::vector<CCorpusCapture> captures;
    for (const std::vector<std::string>& fields : CorpusRows(directory, "raw-signals.tsv")) {
        CCorpusCapture capture;
        capture.strId = fields[0];
        capture.nCarrierHz = std::atoi(fields[2].c_str());
        std::stringstream durations(fields[4]);
        for (int us; durations >> us;) capture.durationsUs.push_back(us);
        captures.push_back(std::move(capture));
    }
    return captures;
}
