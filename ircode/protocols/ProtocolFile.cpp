// Reading the protocol file's lines, and finding the shipped file.
#include "ircode/protocols/ProtocolFile.h"

#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <string_view>
#include <sys/stat.h>

namespace ircode {

namespace {

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("_-.+&(){} ").find(c) != std::string_view::npos;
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

bool IsProtocolName(const std::string& text)
{
    if (text.empty() || !std::isalnum(static_cast<unsigned char>(text.front())) || text.back() == ' ') return false;
    for (char c : text)
        if (!IsNameChar(c)) return false;
    return true;
}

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
            if (line[first] == '@') {
                size_t keyEnd = first + 1;
                while (keyEnd < line.size() && !std::isspace(static_cast<unsigned char>(line[keyEnd]))) ++keyEnd;
                CProtocolFact fact;
                fact.strKey = line.substr(first + 1, keyEnd - first - 1);
                size_t valueStart = keyEnd;
                while (valueStart < line.size() && std::isspace(static_cast<unsigned char>(line[valueStart])))
                    ++valueStart;
                size_t valueEnd = line.size();
                while (valueEnd > valueStart && std::isspace(static_cast<unsigned char>(line[valueEnd - 1])))
                    --valueEnd;
                fact.strValue = line.substr(valueStart, valueEnd - valueStart);
                fact.nLine = lineNumber;
                fact.nColumn = static_cast<int>(first + 1);
                last.facts.push_back(std::move(fact));
                continue;
            }
            last.strIrp += ' ';
            last.positions.emplace_back(lineNumber, static_cast<int>(first));
            for (size_t i = first; i < line.size(); ++i) {
                last.strIrp += line[i];
                last.positions.emplace_back(lineNumber, static_cast<int>(i + 1));
            }
            continue;
        }
        // The name runs to the first '=': published names hold spaces,
        // '&', '(' and '{', none of which comes before an IRP's '='.
        size_t nameEnd = 0;
        while (nameEnd < line.size() && IsNameChar(line[nameEnd])) ++nameEnd;
        size_t eq = nameEnd;
        while (nameEnd > 0 && line[nameEnd - 1] == ' ') --nameEnd;
        if (nameEnd == 0 || !std::isalnum(static_cast<unsigned char>(line[0]))) {
            error = Where(fileName, lineNumber, 1) + "expected a protocol name";
            return false;
        }
        while (eq < line.size() && std::isspace(static_cast<unsigned char>(line[eq]))) ++eq;
        if (eq >= line.size() || line[eq] != '=') {
            // Told after the name's first word: "Mine {38k,500}" lacks its '=' before the '{'.
            size_t at = 0;
            while (at < line.size() && IsNameChar(line[at]) && line[at] != ' ' && line[at] != '{') ++at;
            while (at < line.size() && line[at] == ' ') ++at;
            if (at < eq && at < line.size() && line[at] != '=') eq = at;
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

} // namespace ircode
