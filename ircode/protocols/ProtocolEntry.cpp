// Finding an entry by its names, and linking each entry's preferences to
// the entries they name.
#include "ircode/protocols/ProtocolEntry.h"

#include <atomic>
#include <functional>

#include "ircode/TextScan.h"

namespace ircode {

namespace {

// The names a stream's bitfields send, nested streams included.
void SentNames(const CIrpStream& stream, size_t first, size_t count, std::vector<bool>& sent)
{
    // A std::function rather than a plain lambda, because it calls itself for the operands of each
    // expression.
    const std::function<void(const CIrpExpr&)> names = [&](const CIrpExpr& expr) {
        // A negative index turns into a huge size_t and fails the same bounds test as one that is
        // too large.
        if (expr.op == EIrpOp::Name && size_t(expr.nValue) < sent.size()) sent[size_t(expr.nValue)] = true;
        for (const CIrpExpr& arg : expr.args) names(arg);
    };
    for (size_t i = first; i < first + count && i < stream.items.size(); ++i) {
        const CIrpItem& item = stream.items[i];
        // Only bitfields count as sending a name; one used just in an assignment or a duration is
        // not marked.
        if (item.kind == EIrpItem::Bitfield) names(item.expr);
        if (item.kind == EIrpItem::Stream)
            for (const CIrpStream& inner : item.stream) SentNames(inner, 0, inner.items.size(), sent);
    }
}

} // namespace

void MarkEndingOnly(CProtocolEntry& entry)
{
    const CIrpProtocol& irp = entry.irp;
    const CIrpShape& shape = entry.compiled.shape;
    // Sized before the early return, so endingOnly has one element per parameter even when there
    // is no ending.
    entry.endingOnly.assign(irp.parameters.size(), false);
    if (!shape.pEnding || shape.nEndingItems == 0) return;
    std::vector<bool> before(irp.names.size(), false), ending(irp.names.size(), false);
    if (shape.pPrefix) SentNames(*shape.pPrefix, 0, shape.nPrefixItems, before);
    if (shape.pRepeat) SentNames(*shape.pRepeat, 0, shape.pRepeat->items.size(), before);
    SentNames(*shape.pEnding, shape.nEndingFirst, shape.nEndingItems, ending);
    for (size_t p = 0; p < irp.parameters.size(); ++p) {
        const size_t name = size_t(irp.parameters[p].nName);
        // With D sent in the prefix and E only after the repeated stream, E is marked and D is
        // not. A parameter with a default is never marked.
        entry.endingOnly[p] = ending[name] && !before[name] && !irp.parameters[p].bHasDefault;
    }
}

const CProtocolEntry* CProtocolTable::Find(const std::string& name) const
{
    // Main names are tried across the whole table first, so an alias can't hide another entry's
    // main name. Among equal main names the first entry wins.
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
        bool match = SameText(entry->strName, name);
        // Gathered into one flag, so an entry matching by both its name and an alias is listed
        // once and isn't ambiguous with itself.
        for (const std::string& alias : entry->meta.aliases) match = match || SameText(alias, name);
        if (match) found.push_back(entry.get());
    }
    if (found.size() == 1) return found.front();
    // With no candidates this leaves ambiguous empty, which lets the caller tell an unknown name
    // from an unclear one.
    for (const CProtocolEntry* entry : found) ambiguous += (ambiguous.empty() ? "" : ", ") + entry->strName;
    return nullptr;
}

void CProtocolTable::Link()
{
    // Shared by all tables and atomic, so two tables linked at once still get different serials.
    // The first is 1, leaving 0 for a table not yet linked.
    static std::atomic<std::uint64_t> s_nSerials{0};
    nSerial = ++s_nSerials;
    screen.Build(entries);
    preferences.assign(entries.size(), {});
    for (size_t i = 0; i < entries.size(); ++i)
        for (const CProtocolPreference& rule : entries[i]->meta.preferOver) {
            const CProtocolEntry* over = Find(rule.strOver);
            if (!over || over == entries[i].get()) continue; // a name this set does not hold
            // Turns the entry found into its index. These indices go stale when entries are added,
            // removed or reordered, and pRule points into the entry's own meta, so Link has to run
            // again after such a change.
            for (size_t j = 0; j < entries.size(); ++j)
                if (entries[j].get() == over) preferences[i].push_back({j, &rule});
        }
}

} // namespace ircode
