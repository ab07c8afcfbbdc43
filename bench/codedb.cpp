// The code database at the size of Flipper-IRDB: a tree of 20,000 .ir files
// and 300,000 signals made from the shared corpus's entries and generated
// ones (a fifth raw, as in the collection: copies of the corpus's captures
// and jittered captures of generated codes), imported on one core; then
// identify's step (a learned key looked up and the candidates ranked) with
// three keys of a file; and the database's bytes per signal.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "codedb/CodeDatabase.h"
#include "codedb/Identify.h"
#include "codedb/Importer.h"
#include "ircode/formats/KeySignal.h"
#include "ircode/protocols/Protocols.h"
#include "tests/capture/CorpusCaptures.h"

using namespace ircode;

namespace {

constexpr int kFiles = 20000;
constexpr int kKeysPerFile = 15;
constexpr int kRawEveryNth = 5; // a fifth of the entries raw

struct CBenchTree {
    std::string strRoot, strDb;
    long long nSignals = 0;
    std::vector<std::vector<CIrSignal>> keysOfFile; // a few files' keys, for identify
};

std::string RawText(const std::string& name, int carrier, const std::vector<int>& durations)
{
    std::string text =
        "# \nname: " + name + "\ntype: raw\nfrequency: " + std::to_string(carrier) + "\nduty_cycle: 0.330000\ndata:";
    for (int us : durations) text += " " + std::to_string(us);
    return text + "\n";
}

const CBenchTree& Tree()
{
    static const CBenchTree tree = [] {
        CBenchTree made;
        made.strRoot = (std::filesystem::temp_directory_path() / "irlearner-bench-codedb").string();
        std::filesystem::remove_all(made.strRoot);
        made.strDb = made.strRoot + ".sqlite";
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(made.strDb + suffix);
        const std::vector<CCorpusCapture> captures =
            LoadCorpusCaptures(CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"));
        const CProtocolSet& protocols = CProtocolSet::Shipped();
        std::mt19937 random(1);
        // The .ir protocols with their address and command ranges; every
        // tenth file takes the corpus's own parsed entries instead.
        struct CParsedRow {
            const char* pszProtocol;
            unsigned nAddresses, nCommands;
        };
        static constexpr CParsedRow kProtocols[] = {{"NEC", 256, 256}, {"NECext", 65536, 256}, {"Samsung32", 256, 256},
                                                    {"RC5", 32, 64},   {"SIRC", 32, 128},      {"RC6", 256, 256}};
        std::vector<std::string> corpusParsed; // entries after their name line
        {
            for (const std::vector<std::string>& f :
                 CorpusRows(CorpusDirectory(IRLEARNER_SOURCE_DIR "/../shared/corpus"), "parsed-signals.tsv")) {
                if (f.size() >= 5)
                    corpusParsed.push_back("type: parsed\nprotocol: " + f[2] + "\naddress: " + f[3] +
                                           "\ncommand: " + f[4] + "\n");
            }
        }
        static const char* const kRawProtocols[] = {"NEC1", "RC5", "Sony12"};
        for (int f = 0; f < kFiles; ++f) {
            const std::string dir =
                made.strRoot + "/Type" + std::to_string(f % 40) + "/Brand" + std::to_string(f % 900);
            std::filesystem::create_directories(dir);
            std::string text = "Filetype: IR signals file\nVersion: 1\n";
            const CParsedRow& row = kProtocols[random() % std::size(kProtocols)];
            const char* protocol = row.pszProtocol;
            const unsigned address = random() % row.nAddresses;
            const bool fromCorpus = f % 10 == 0 && !corpusParsed.empty();
            std::vector<CIrSignal> keys;
            for (int k = 0; k < kKeysPerFile; ++k) {
                const std::string name = "Key" + std::to_string(k);
                if ((f * kKeysPerFile + k) % kRawEveryNth != 0 && fromCorpus) {
                    text += "# \nname: " + name + "\n" + corpusParsed[random() % corpusParsed.size()];
                } else if ((f * kKeysPerFile + k) % kRawEveryNth != 0) {
                    const unsigned command =
                        (address * 7 + static_cast<unsigned>(k) * 3 + random() % 4) % row.nCommands;
                    const std::string a = FlipperBytes(address), c = FlipperBytes(command);
                    text += "# \nname: " + name + "\ntype: parsed\nprotocol: " + protocol + "\naddress: " + a +
                            "\ncommand: " + c + "\n";
                    CIrSignal signal;
                    std::string error;
                    if (f < 100 && protocols.EncodeFlipper(protocol, address, command, signal, error))
                        keys.push_back(signal);
                } else if (random() % 2 && !captures.empty()) {
                    const CCorpusCapture& capture = captures[random() % captures.size()];
                    text += RawText(name, capture.nCarrierHz, capture.durationsUs);
                } else {
                    CIrSignal signal;
                    std::string error;
                    const char* raw = kRawProtocols[random() % std::size(kRawProtocols)];
                    protocols.Encode(raw, {{"D", random() % 32}, {"F", random() % 64}}, signal, error);
                    std::vector<int> durations = HeldDurations(signal, 1);
                    for (int& us : durations) us += us * static_cast<int>(random() % 11 - 5) / 100;
                    text += RawText(name, 38000, durations);
                }
                ++made.nSignals;
            }
            if (keys.size() >= 3) made.keysOfFile.push_back(keys);
            std::ofstream(dir + "/remote" + std::to_string(f) + ".ir") << text;
        }
        return made;
    }();
    return tree;
}

void ImportAll(benchmark::State& state)
{
    const CBenchTree& tree = Tree();
    long long signals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(tree.strDb + suffix);
        CCodeDatabase db;
        std::string error;
        if (!db.Open(tree.strDb, true, error)) state.SkipWithError(error.c_str());
        state.ResumeTiming();
        CImportReport report;
        if (!ImportTree(db, CProtocolSet::Shipped(), tree.strRoot, {}, nullptr, report, error))
            state.SkipWithError(error.c_str());
        signals = report.nSignals;
        state.counters["keys_skipped"] = static_cast<double>(report.nIssues);
    }
    state.counters["signals"] = static_cast<double>(signals);
    state.counters["signals_per_s"] = benchmark::Counter(
        static_cast<double>(signals) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    CCodeDatabase db;
    std::string error;
    CDatabaseStats stats;
    if (db.Open(tree.strDb, false, error) && db.Sql().Exec("PRAGMA wal_checkpoint(TRUNCATE)", error) &&
        db.Stats(stats, error) && stats.nSignals)
        state.counters["bytes_per_signal"] = static_cast<double>(stats.nBytes) / static_cast<double>(stats.nSignals);
}
BENCHMARK(ImportAll)->Iterations(1)->Unit(benchmark::kSecond)->MeasureProcessCPUTime()->UseRealTime();

// Identify over the imported database: an iteration is three steps (three
// keys of a file, each looked up and the candidates ranked again).
void IdentifyStep(benchmark::State& state)
{
    const CBenchTree& tree = Tree();
    CCodeDatabase db;
    std::string error;
    if (!std::filesystem::exists(tree.strDb)) {
        CImportReport report;
        if (!db.Open(tree.strDb, true, error) ||
            !ImportTree(db, CProtocolSet::Shipped(), tree.strRoot, {}, nullptr, report, error))
            state.SkipWithError(error.c_str());
    } else if (!db.Open(tree.strDb, false, error)) {
        state.SkipWithError(error.c_str());
    }
    CCodeKeyMaker maker(CProtocolSet::Shipped());
    size_t file = 0, steps = 0;
    for (auto _ : state) {
        CIdentifier identifier(db);
        if (!identifier.Prepare(error)) state.SkipWithError(error.c_str());
        const std::vector<CIrSignal>& keys = tree.keysOfFile[file++ % tree.keysOfFile.size()];
        for (size_t k = 0; k < 3; ++k) {
            CCodeKey key;
            bool isNew = false;
            maker.OfSignal(keys[k * 2], key);
            identifier.Add(key, isNew, error);
            ++steps;
        }
        benchmark::DoNotOptimize(identifier.Remaining());
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(IdentifyStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
