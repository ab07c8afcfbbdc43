// The collection rows and the two that read through the format table.
#include "codedb/Collections.h"

#include "ircode/formats/Format.h"

using namespace ircode;

namespace {

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool TakesIr(std::string_view name) { return EndsWith(name, ".ir"); }
// A bare "lircd.conf" has no dot before it, so the suffix test alone would miss it.
bool TakesLirc(std::string_view name) { return name == "lircd.conf" || EndsWith(name, ".lircd.conf"); }
bool TakesCsv(std::string_view name) { return EndsWith(name, ".csv"); }

// Keys one signal and appends it to the file's codes. A signal without durations has nothing to
// key, so it becomes an issue and the rest of the file goes on.
void AddSignal(const CRemoteKey& key, CCodeKeyMaker& maker, CFileCodes& codes)
{
    CImportedSignal imported{key.Name(), {}, {}};
    if (!maker.OfSignal(key.Signal(), imported.code)) {
        codes.issues.push_back("key '" + key.Name() + "': no durations");
        return;
    }
    // The durations are kept for a timing key and for a partial decode. Otherwise strRaw stays
    // empty, which tells KeyOfSignal to rebuild the signal from the code text.
    if (imported.code.bKeepSignal) imported.strRaw = PackSignal(key.Signal());
    codes.signals.push_back(std::move(imported));
}

bool ReadFlipperFile(std::string_view text, CCodeKeyMaker& maker, CFileCodes& codes, std::string& error)
{
    CRemote remote;
    if (!ReadFormat(*FindFormat("flipper"), text, remote, error)) return false;
    for (const CRemoteKey& key : remote.keys) {
        // An entry with durations is keyed from them; a parsed one goes through OfFlipper by
        // protocol, address and command. Its failure goes into why, not error, because it costs
        // this key and not the file.
        if (!key.parsed) {
            AddSignal(key, maker, codes);
            continue;
        }
        CImportedSignal imported{key.Name(), {}, {}};
        std::string why;
        if (maker.OfFlipper(key.parsed->strProtocol, key.parsed->strAddress, key.parsed->strCommand, imported.code,
                            why))
            codes.signals.push_back(std::move(imported));
        else
            codes.issues.push_back("key '" + key.Name() + "': " + why);
    }
    return true;
}

bool ReadLircFile(std::string_view text, CCodeKeyMaker& maker, CFileCodes& codes, std::string& error)
{
    CRemote remote;
    if (!ReadFormat(*FindFormat("lirc"), text, remote, error)) return false;
    // The default name says nothing of the model, so strModel stays empty; RemoteOfFile puts the
    // default back on export.
    if (remote.strName != kDefaultRemoteName) codes.strModel = remote.strName;
    for (const CRemoteKey& key : remote.keys) AddSignal(key, maker, codes);
    return true;
}

// Flipper-IRDB: TYPE/BRAND/FILE.ir; LIRC remotes: .../BRAND/FILE.lircd.conf;
// irdb: .../BRAND/TYPE/DEVICE,SUBDEVICE.csv.
constexpr CCollectionKind kKinds[] = {
    {"flipper", TakesIr, 1, 0, ReadFlipperFile},
    {"lirc", TakesLirc, -1, kNoFolder, ReadLircFile},
    {"irdb-csv", TakesCsv, -2, -1, ReadIrdbCsv},
};

constexpr std::string_view kConverted = "_Converted_";

} // namespace

std::span<const CCollectionKind> CollectionKinds() { return kKinds; }

std::string FolderAt(const std::vector<std::string>& folders, int at)
{
    // With folders _Converted_, TVs, Acme, first is 1 and count is 2: position 0 gives TVs, -1
    // gives folders[1 + 2 - 1], Acme, and -3 gives "".
    const size_t first = !folders.empty() && folders.front() == kConverted ? 1 : 0;
    const long count = static_cast<long>(folders.size() - first);
    // kNoFolder is tested by itself, so it gives "" however deep the path is. The other two tests
    // keep the index within the folders left after the skipped one.
    if (at == kNoFolder || at >= count || -at > count) return "";
    return folders[first + static_cast<size_t>(at >= 0 ? at : count + at)];
}

const CCollectionKind* KindOfFile(std::string_view fileName)
{
    for (const CCollectionKind& kind : kKinds)
        if (kind.pfnTakes(fileName)) return &kind;
    return nullptr;
}
