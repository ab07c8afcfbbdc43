// Reading the protocol file's lines, and finding the shipped file.
#include "ircode/protocols/ProtocolFile.h"

#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '+';
}

std::string Where(const std::string& file, int line, int column)
{
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the file this code was loaded from (the library, or a
// program that links it in); empty when the loader cannot say.
std::string LoadedFromFolder()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&ShippedProtocolPath), &info) || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

bool SplitProtocolText(const std::string& text, const std::string& fileName, std::vector<CProtocolLine>& lines,
                       std::string& error)
{
    lines.clear();
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = 0;
        while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first]))) ++first;
        if (first == line.size() || line[first] == '#') continue;
        if (first > 0) {
            if (lines.empty()) {
                error = Where(fileName, lineNumber, 1) + "a continuation line before any definition";
                return false;
            }
            CProtocolLine& last = lines.back();
            last.strIrp += ' ';
            last.positions.emplace_back(lineNumber, static_cast<int>(first));
            for (size_t i = first; i < line.size(); ++i) {
                last.strIrp += line[i];
                last.positions.emplace_back(lineNumber, static_cast<int>(i + 1));
            }
            continue;
        }
        size_t nameEnd = 0;
        while (nameEnd < line.size() && IsNameChar(line[nameEnd])) ++nameEnd;
        if (nameEnd == 0) {
            error = Where(fileName, lineNumber, 1) + "expected a protocol name";
            return false;
        }
        size_t eq = nameEnd;
        while (eq < line.size() && std::isspace(static_cast<unsigned char>(line[eq]))) ++eq;
        if (eq >= line.size() || line[eq] != '=') {
            error = Where(fileName, lineNumber, static_cast<int>(eq + 1)) + "expected '=' after the protocol name";
            return false;
        }
        CProtocolLine definition;
        definition.strName = line.substr(0, nameEnd);
        for (size_t i = eq + 1; i < line.size(); ++i) {
            definition.strIrp += line[i];
            definition.positions.emplace_back(lineNumber, static_cast<int>(i + 1));
        }
        lines.push_back(std::move(definition));
    }
    return true;
}

std::string ShippedProtocolPath()
{
    if (const char* env = std::getenv("IRLEARNER_PROTOCOLS"); env && *env) return env;
    // Found from the library itself, never from where it was built or first
    // installed: an installed tree can be moved, and an installed library
    // must not read a build tree that happens to be left on the machine.
    const std::string folder = LoadedFromFolder();
    if (folder.empty()) return {};
    if (IsFile(folder + "/irlearner.irp")) return folder + "/irlearner.irp";
#ifdef IRLEARNER_PROTOCOLS_FROM_LIBRARY
    if (IsFile(folder + "/" IRLEARNER_PROTOCOLS_FROM_LIBRARY)) return folder + "/" IRLEARNER_PROTOCOLS_FROM_LIBRARY;
#endif
    return {};
}
