// Finding an entry by its names, and linking each entry's preferences to
// the entries they name.
#include "ircode/protocols/ProtocolEntry.h"

#include <cctype>

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

const CProtocolEntry* CProtocolTable::Find(const std::string& name) const
{
    for (const auto& entry : entries)
        if (entry->strName == name) return entry.get();
    // A later definition's other name wins, as a user's file comes after the shipped one.
    const CProtocolEntry* found = nullptr;
    for (const auto& entry : entries)
        for (const std::string& alias : entry->meta.aliases)
            if (alias == name) found = entry.get();
    return found;
}

const CProtocolEntry* CProtocolTable::FindLoose(const std::string& name, std::string& ambiguous) const
{
    ambiguous.clear();
    if (const CProtocolEntry* exact = Find(name)) return exact;
    std::vector<const CProtocolEntry*> found;
    for (const auto& entry : entries) {
        bool match = SameIgnoringCase(entry->strName, name);
        for (const std::string& alias : entry->meta.aliases) match = match || SameIgnoringCase(alias, name);
        if (match) found.push_back(entry.get());
    }
    if (found.size() == 1) return found.front();
    for (const CProtocolEntry* entry : found) ambiguous += (ambiguous.empty() ? "" : ", ") + entry->strName;
    return nullptr;
}

void CProtocolTable::Link()
{
    screen.Build(entries);
    preferences.assign(entries.size(), {});
    for (size_t i = 0; i < entries.size(); ++i)
        for (const CProtocolPreference& rule : entries[i]->meta.preferOver) {
            const CProtocolEntry* over = Find(rule.strOver);
            if (!over || over == entries[i].get()) continue; // a name this set does not hold
            for (size_t j = 0; j < entries.size(); ++j)
                if (entries[j].get() == over) preferences[i].push_back({j, &rule});
        }
}
