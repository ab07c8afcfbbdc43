#include "mqtt/RemoteKeys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ircode/formats/Format.h"
#include "ircode/formats/KeySignal.h"

using namespace ircode;

namespace fs = std::filesystem;

namespace {

// A remote file larger than this is no remote.
constexpr std::uintmax_t kMaxRemoteBytes = 16u << 20;

std::vector<fs::path> RemoteFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !it->is_regular_file(ec)) continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool SameDecode(const CProtocolMatch& a, const CProtocolMatch& b)
{
    // A key held and one pressed once name different variants of a family
    // (NEC1 with its repeat codes, NEC without): the .ir identity is one.
    if (!a.strFlipperProtocol.empty() && a.strFlipperProtocol == b.strFlipperProtocol &&
        a.nFlipperAddress == b.nFlipperAddress && a.nFlipperCommand == b.nFlipperCommand)
        return true;
    if (a.strProtocol != b.strProtocol) return false;
    // A toggle protocol flips its toggle on every press of the same key.
    auto withoutToggle = [](std::map<std::string, long long> parameters) {
        parameters.erase("T");
        return parameters;
    };
    return withoutToggle(a.parameters) == withoutToggle(b.parameters);
}

bool SameDurations(const std::vector<int>& stored, const std::vector<int>& received)
{
    // The stored frame's last space is a gap the receiver never ends on.
    const size_t count = stored.size() - (stored.size() % 2 == 0 ? 1 : 0);
    if (count == 0 || received.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
        const long expected = stored[i];
        if (std::labs(long(received[i]) - expected) > std::max(100L, expected / 5)) return false;
    }
    return true;
}

} // namespace

std::string TopicSafe(const std::string& text)
{
    std::string safe;
    for (unsigned char ch : text) safe += std::isalnum(ch) ? static_cast<char>(std::tolower(ch)) : '_';
    return safe;
}

std::vector<CStoredKey> LoadRemotes(const std::string& folder, const CProtocolSet& protocols,
                                    std::vector<std::string>& problems)
{
    std::vector<CStoredKey> keys;
    std::set<std::string> slugs;
    for (const fs::path& path : RemoteFiles(folder)) {
        std::error_code ec;
        if (fs::file_size(path, ec) > kMaxRemoteBytes) {
            problems.push_back(path.string() + ": larger than a remote file can be");
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        CRemote remote;
        CReadChoice choice;
        std::string error;
        if (!ReadAnyFormat(text.str(), path.string(), remote, choice, error)) {
            problems.push_back(path.string() + ": " + error);
            continue;
        }
        const std::string remoteName = path.stem().string();
        for (const CRemoteKey& key : remote.keys) {
            CStoredKey stored;
            stored.strRemote = remoteName;
            stored.strKey = key.Name();
            // Two names that differ only in what a topic cannot hold get numbers.
            std::string slug = TopicSafe(remoteName + "_" + key.Name());
            for (int n = 2; slugs.count(slug); ++n)
                slug = TopicSafe(remoteName + "_" + key.Name()) + "_" + std::to_string(n);
            slugs.insert(slug);
            stored.strSlug = slug;
            stored.key = key;
            if (std::string why; !SignalOfKey(key, protocols, stored.signal, why))
                problems.push_back(path.string() + ": " + key.Name() + ": " + why);
            if (std::vector<CProtocolMatch> matches = protocols.Decode(stored.signal); !matches.empty())
                stored.decode = matches.front();
            keys.push_back(std::move(stored));
        }
    }
    return keys;
}

std::string FolderSignature(const std::string& folder)
{
    std::string signature;
    for (const fs::path& path : RemoteFiles(folder)) {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        const auto time = fs::last_write_time(path, ec).time_since_epoch().count();
        signature += path.filename().string() + ":" + std::to_string(size) + ":" + std::to_string(time) + "\n";
    }
    return signature;
}

const CStoredKey* MatchStoredKey(const std::vector<CStoredKey>& keys, const std::vector<CProtocolMatch>& decoded,
                                 const CIrSignal& capture)
{
    for (const CStoredKey& stored : keys)
        if (!decoded.empty() && stored.decode && SameDecode(*stored.decode, decoded.front())) return &stored;
    if (!decoded.empty()) return nullptr;
    for (const CStoredKey& stored : keys)
        if (!stored.decode && SameDurations(stored.signal.introUs, capture.introUs)) return &stored;
    return nullptr;
}
