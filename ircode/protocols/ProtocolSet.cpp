// The protocol set's public face: the table of parsed protocols (shared,
// copied on write when a user file is added), decode across every protocol
// with the fits ordered best first, and encode by name.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "ircode/protocols/FlipperNames.h"
#include "ircode/protocols/IrpDecode.h"
#include "ircode/protocols/IrpRender.h"
#include "ircode/protocols/ProtocolFile.h"
#include "ircode/protocols/Protocols.h"

struct CProtocolEntry {
    std::string strName;
    std::string strIrp;
    CIrpProtocol irp;
    CIrpCompiled compiled;
    bool bHasToggle = false;
    int nMinFrames = 1;
    int nFlipperRow = -1;                 // the .ir row for this protocol's name
    std::vector<size_t> parametersByName; // indices into irp.parameters, in the order of their names
};

class CProtocolTable {
public:
    std::vector<std::shared_ptr<const CProtocolEntry>> entries;

    const CProtocolEntry* Find(const std::string& name) const
    {
        for (const auto& entry : entries)
            if (entry->strName == name) return entry.get();
        return nullptr;
    }
};

namespace {

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::shared_ptr<const CProtocolEntry> MakeEntry(const CProtocolLine& line, const std::string& fileName,
                                                std::string& error)
{
    auto entry = std::make_shared<CProtocolEntry>();
    entry->strName = line.strName;
    entry->strIrp = Trim(line.strIrp);
    int column = 0;
    std::string message;
    if (!ParseIrp(line.strIrp, entry->irp, message, column)) {
        std::pair<int, int> at = line.positions.empty() ? std::pair<int, int>{0, 0} : line.positions.back();
        if (column >= 0 && size_t(column) < line.positions.size())
            at = line.positions[size_t(column)];
        else if (!line.positions.empty())
            at.second += 1;
        error = fileName + ":" + std::to_string(at.first) + ":" + std::to_string(at.second) + ": " + line.strName +
                ": " + message;
        return nullptr;
    }
    entry->compiled = CompileIrp(entry->irp);
    entry->bHasToggle = entry->irp.Parameter("T") != nullptr;
    entry->nFlipperRow = FlipperRowOf(entry->strName);
    for (size_t p = 0; p < entry->irp.parameters.size(); ++p) entry->parametersByName.push_back(p);
    const CIrpProtocol& irp = entry->irp;
    std::sort(entry->parametersByName.begin(), entry->parametersByName.end(), [&](size_t a, size_t b) {
        return irp.names[size_t(irp.parameters[a].nName)] < irp.names[size_t(irp.parameters[b].nName)];
    });
    const CIrpShape& shape = entry->compiled.shape;
    if (shape.pRepeat && shape.nPrefixItems == 0) entry->nMinFrames = std::max(1, shape.nIntroCopies);
    return entry;
}

// Loads the shipped file once; a missing or broken file leaves the set empty.
std::shared_ptr<const CProtocolTable> ShippedTable()
{
    static const std::shared_ptr<const CProtocolTable> s_table = [] {
        auto table = std::make_shared<CProtocolTable>();
        const std::string path = ShippedProtocolPath();
        std::ifstream in(path);
        if (!in) return std::shared_ptr<const CProtocolTable>(table);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<CProtocolLine> lines;
        std::string error;
        if (!SplitProtocolText(text.str(), path, lines, error)) return std::shared_ptr<const CProtocolTable>(table);
        for (const CProtocolLine& line : lines)
            if (auto entry = MakeEntry(line, path, error)) table->entries.push_back(std::move(entry));
        return std::shared_ptr<const CProtocolTable>(table);
    }();
    return s_table;
}

std::string Range(const CIrpProtocol& irp, const CIrpParameter& parameter)
{
    return irp.names[size_t(parameter.nName)] + ":" + std::to_string(parameter.nMin) + ".." +
           std::to_string(parameter.nMax);
}

// What a fit is ranked by; the fit itself stays in place while these are
// sorted, so sorting moves no strings or maps.
struct CRankedMatch {
    const CProtocolFit* pFit; // the protocol's fit, kept in the thread's memo
    bool bRepeatDecoded;
    size_t nStart;
    size_t nCovered;
    int nChecked;
    double dError;
    size_t nOrder;
};

// A protocol's last fit on this thread and the decoded values it was made
// from: a recording repeats its keys, and equal values give an equal fit.
struct CFitMemo {
    std::uint64_t nSerial = 0; // the protocol's (CIrpCompiled::nSerial); 0: empty
    std::vector<long long> values;
    std::vector<bool> defaulted;
    bool bRepeatDecoded = false;
    CProtocolFit fit;
};

// What a thread's decodes reuse from one signal to the next.
struct CDecodeRoom {
    CIrpInput input;
    CIrpDecoder decoder;
    CIrpDecoded decoded;
    CIrpValueList values; // a fit's values for its .ir row
    std::vector<CRankedMatch> ranked;
    std::vector<CFitMemo> memo; // per entry, by its place in the table
};

// The calling thread's room, found once per decode: a thread's variable
// in a shared library is looked up through a call each time it is named.
[[gnu::noinline]] CDecodeRoom& ThreadRoom()
{
    thread_local CDecodeRoom room;
    return room;
}

void CopyFit(const CProtocolFit& from, CProtocolFit& to)
{
    to.protocol = from.protocol;
    to.nParameters = from.nParameters;
    if (to.parameters.size() < from.nParameters) to.parameters.resize(from.nParameters);
    std::copy_n(from.parameters.begin(), from.nParameters, to.parameters.begin());
    to.flipperProtocol = from.flipperProtocol;
    to.nFlipperAddress = from.nFlipperAddress;
    to.nFlipperCommand = from.nFlipperCommand;
    to.bRepeatDecoded = from.bRepeatDecoded;
    to.bHasToggle = from.bHasToggle;
    to.nMinFrames = from.nMinFrames;
}

// The fit of one decode, made from the protocol's row and values.
void MakeFit(const CProtocolEntry& entry, const CIrpDecoded& decoded, CIrpValueList& all, CProtocolFit& fit)
{
    fit.protocol = entry.strName;
    fit.nParameters = 0;
    fit.flipperProtocol = {};
    fit.nFlipperAddress = fit.nFlipperCommand = 0;
    const CIrpProtocol& irp = entry.irp;
    if (fit.parameters.size() < irp.parameters.size()) fit.parameters.resize(irp.parameters.size());
    all.Clear();
    for (const CIrpParameter& parameter : irp.parameters)
        all.Add(irp.names[size_t(parameter.nName)], decoded.env.values[size_t(parameter.nName)]);
    CFlipperCode flipper;
    if (FlipperFromRow(entry.nFlipperRow, all, flipper)) {
        fit.flipperProtocol = flipper.strProtocol;
        fit.nFlipperAddress = flipper.nAddress;
        fit.nFlipperCommand = flipper.nCommand;
    }
    // A value equal to its default goes without saying; a toggle is always told.
    for (size_t p : entry.parametersByName) {
        const CIrpParameter& parameter = irp.parameters[p];
        if (decoded.defaulted[p] && !parameter.bMemory) continue;
        fit.parameters[fit.nParameters++] = {irp.names[size_t(parameter.nName)],
                                             decoded.env.values[size_t(parameter.nName)]};
    }
    fit.bRepeatDecoded = decoded.bRepeatDecoded;
    fit.bHasToggle = entry.bHasToggle;
    fit.nMinFrames = entry.nMinFrames;
}

} // namespace

const CProtocolSet& CProtocolSet::Shipped()
{
    static const CProtocolSet s_shipped;
    return s_shipped;
}

CProtocolSet::CProtocolSet() : m_table(ShippedTable()) {}
CProtocolSet::~CProtocolSet() = default;
CProtocolSet::CProtocolSet(const CProtocolSet&) = default;
CProtocolSet& CProtocolSet::operator=(const CProtocolSet&) = default;

bool CProtocolSet::AddText(const std::string& text, const std::string& fileName, std::string& error)
{
    std::vector<CProtocolLine> lines;
    if (!SplitProtocolText(text, fileName, lines, error)) return false;
    std::vector<std::shared_ptr<const CProtocolEntry>> added;
    for (const CProtocolLine& line : lines) {
        auto entry = MakeEntry(line, fileName, error);
        if (!entry) return false;
        added.push_back(std::move(entry));
    }
    // A user's definition of a known name replaces it in place.
    auto table = std::make_shared<CProtocolTable>(*m_table);
    for (auto& entry : added) {
        auto same = std::find_if(table->entries.begin(), table->entries.end(),
                                 [&](const auto& e) { return e->strName == entry->strName; });
        if (same != table->entries.end())
            *same = std::move(entry);
        else
            table->entries.push_back(std::move(entry));
    }
    m_table = std::move(table);
    return true;
}

bool CProtocolSet::AddFile(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": cannot be read: " + std::strerror(EISDIR);
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return AddText(text.str(), path, error);
}

std::vector<std::string> CProtocolSet::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_table->entries) names.push_back(entry->strName);
    return names;
}

std::string CProtocolSet::Irp(const std::string& protocol) const
{
    const CProtocolEntry* entry = m_table->Find(protocol);
    return entry ? entry->strIrp : std::string();
}

std::string CProtocolSet::ParameterRanges(const std::string& protocol) const
{
    const CProtocolEntry* entry = m_table->Find(protocol);
    if (!entry) return {};
    std::string text;
    for (const CIrpParameter& parameter : entry->irp.parameters)
        text += (text.empty() ? "" : " ") + Range(entry->irp, parameter);
    return text;
}

void CProtocolSet::DecodeFits(const CIrSignal& signal, std::vector<CProtocolFit>& fits) const
{
    // Kept per thread: a file of many signals reuses the room of the last.
    // The fits' lists only grow, and a fit's fields are set one by one, so
    // that no fit is cleared or copied whole.
    CDecodeRoom& room = ThreadRoom();
    CIrpInput& input = room.input;
    std::vector<CRankedMatch>& ranked = room.ranked;
    std::vector<CFitMemo>& memo = room.memo;
    // Sized before the fits point into it.
    if (memo.size() < m_table->entries.size()) memo.resize(m_table->entries.size());
    PrepareIrpInput(signal, input);
    room.decoder.Begin(input);
    ranked.clear();
    CIrpDecoded& decoded = room.decoded;
    for (size_t order = 0; order < m_table->entries.size(); ++order) {
        const CProtocolEntry& entry = *m_table->entries[order];
        if (!room.decoder.Decode(entry.irp, entry.compiled, decoded)) continue;
        CFitMemo& last = memo[order];
        const CIrpProtocol& irp = entry.irp;
        bool same = last.nSerial == entry.compiled.nSerial && last.bRepeatDecoded == decoded.bRepeatDecoded &&
                    last.values.size() == irp.names.size();
        for (size_t p = 0; same && p < irp.parameters.size(); ++p) {
            const size_t name = size_t(irp.parameters[p].nName);
            same = last.values[name] == decoded.env.values[name] && last.defaulted[p] == decoded.defaulted[p];
        }
        if (!same) {
            MakeFit(entry, decoded, room.values, last.fit);
            last.nSerial = entry.compiled.nSerial;
            last.bRepeatDecoded = decoded.bRepeatDecoded;
            last.values.resize(irp.names.size());
            last.defaulted.resize(irp.parameters.size());
            for (size_t p = 0; p < irp.parameters.size(); ++p) {
                const size_t name = size_t(irp.parameters[p].nName);
                last.values[name] = decoded.env.values[name];
                last.defaulted[p] = decoded.defaulted[p];
            }
        }
        CRankedMatch r;
        r.pFit = &last.fit;
        r.bRepeatDecoded = decoded.bRepeatDecoded;
        r.nStart = decoded.nStart;
        r.nCovered = decoded.nEnd - decoded.nStart;
        r.nChecked = decoded.nChecked;
        r.dError = decoded.dError;
        r.nOrder = order;
        ranked.push_back(r);
    }
    // Most of the signal explained first, then a repeat part that fits, then the most bits that had to
    // agree, then the closest timing, then the file's order.
    const auto better = [](const CRankedMatch& a, const CRankedMatch& b) {
        if (a.nCovered != b.nCovered) return a.nCovered > b.nCovered;
        if (a.bRepeatDecoded != b.bRepeatDecoded) return a.bRepeatDecoded;
        if (a.nChecked != b.nChecked) return a.nChecked > b.nChecked;
        if (a.dError != b.dError) return a.dError < b.dError;
        return a.nOrder < b.nOrder;
    };
    // A handful of fits: an insertion sort, which keeps ties in order and,
    // unlike stable_sort, takes no buffer from the heap per signal.
    for (size_t i = 1; i < ranked.size(); ++i)
        for (size_t j = i; j > 0 && better(ranked[j], ranked[j - 1]); --j) std::swap(ranked[j], ranked[j - 1]);
    // A fit that leaves part of another fit's durations unexplained does not
    // fit the signal: NEC2 and Pioneer read the frame of an NEC1 code but not
    // its repeat code, which NEC1 explains.
    const auto inside = [](const CRankedMatch& part, const CRankedMatch& whole) {
        return part.nCovered < whole.nCovered && part.nStart >= whole.nStart &&
               part.nStart + part.nCovered <= whole.nStart + whole.nCovered;
    };
    size_t nFits = 0;
    for (const CRankedMatch& r : ranked) {
        if (inside(r, ranked.front())) continue;
        if (fits.size() == nFits) fits.emplace_back();
        CopyFit(*r.pFit, fits[nFits++]);
    }
    fits.resize(nFits);
}

namespace {

void MatchOf(const CProtocolFit& fit, CProtocolMatch& match)
{
    match.strProtocol = fit.protocol;
    for (size_t p = 0; p < fit.nParameters; ++p)
        match.parameters.emplace(std::string(fit.parameters[p].first), fit.parameters[p].second);
    match.strFlipperProtocol = fit.flipperProtocol;
    match.nFlipperAddress = fit.nFlipperAddress;
    match.nFlipperCommand = fit.nFlipperCommand;
    match.bRepeatDecoded = fit.bRepeatDecoded;
    match.bHasToggle = fit.bHasToggle;
    match.nMinFrames = fit.nMinFrames;
}

} // namespace

std::vector<CProtocolMatch> CProtocolSet::Decode(const CIrSignal& signal) const
{
    std::vector<CProtocolFit> fits;
    DecodeFits(signal, fits);
    std::vector<CProtocolMatch> matches(fits.size());
    for (size_t i = 0; i < fits.size(); ++i) MatchOf(fits[i], matches[i]);
    return matches;
}

bool CProtocolSet::Explain(const CIrSignal& signal, const std::string& protocol,
                           CProtocolExplanation& explanation) const
{
    const CProtocolEntry* entry = m_table->Find(protocol);
    if (!entry) return false;
    explanation = {};
    CIrpInput input;
    PrepareIrpInput(signal, input);
    CIrpDecoded decoded;
    CIrpMiss miss;
    explanation.bFits = ExplainIrp(entry->irp, entry->compiled, input, decoded, miss);
    if (!explanation.bFits) {
        explanation.strWhyNot = IrpMissText(miss);
        return true;
    }
    CIrpValueList values;
    CProtocolFit fit;
    MakeFit(*entry, decoded, values, fit);
    MatchOf(fit, explanation.match);
    return true;
}

bool CProtocolSet::Encode(const std::string& protocol, const std::map<std::string, long long>& parameters,
                          CIrSignal& signal, std::string& error) const
{
    const CProtocolEntry* entry = m_table->Find(protocol);
    if (!entry) {
        error = "unknown protocol " + protocol;
        return false;
    }
    const CIrpProtocol& irp = entry->irp;
    for (const auto& [name, value] : parameters) {
        const CIrpParameter* parameter = irp.Parameter(name);
        if (!parameter) {
            error = protocol + " has no parameter " + name + " (it takes " + ParameterRanges(protocol) + ")";
            return false;
        }
        if (value < parameter->nMin || value > parameter->nMax) {
            error = protocol + ": " + name + "=" + std::to_string(value) + " is out of range " +
                    std::to_string(parameter->nMin) + ".." + std::to_string(parameter->nMax);
            return false;
        }
    }
    CIrpEnv env;
    for (const auto& [name, value] : parameters) env.Set(irp.FindName(name), value);
    for (const CIrpParameter& parameter : irp.parameters) {
        if (env.IsSet(parameter.nName)) continue;
        const std::string& name = irp.names[size_t(parameter.nName)];
        long long value = 0;
        if (!parameter.bHasDefault) {
            error = protocol + " needs " + name + " (" + Range(irp, parameter) + ")";
            return false;
        }
        if (!EvaluateIrp(irp, parameter.defaultValue, env, value) || value < parameter.nMin || value > parameter.nMax) {
            error = protocol + ": the default of " + name + " cannot be worked out from the other parameters";
            return false;
        }
        env.Set(parameter.nName, value);
    }
    CIrpRendered rendered;
    if (!RenderIrp(irp, env, rendered, error)) {
        error = protocol + ": " + error;
        return false;
    }
    signal = CIrSignal{};
    signal.nCarrierHz = static_cast<int>(irp.dFrequencyHz + 0.5);
    signal.dDutyCycle = irp.dDutyCycle;
    signal.introUs = std::move(rendered.intro);
    signal.repeatUs = std::move(rendered.repeat);
    signal.endingUs = std::move(rendered.ending);
    return true;
}

bool CProtocolSet::IsFlipperProtocol(const std::string& name) { return ::IsFlipperProtocol(name); }

bool CProtocolSet::FlipperToProtocol(const std::string& flipperProtocol, std::uint32_t address, std::uint32_t command,
                                     std::string& protocol, std::map<std::string, long long>& parameters,
                                     std::string& error)
{
    return ValuesFromFlipper({flipperProtocol, address, command}, protocol, parameters, error);
}

bool CProtocolSet::EncodeFlipper(const std::string& flipperProtocol, std::uint32_t address, std::uint32_t command,
                                 CIrSignal& signal, std::string& error) const
{
    std::string protocol;
    std::map<std::string, long long> parameters;
    return FlipperToProtocol(flipperProtocol, address, command, protocol, parameters, error) &&
           Encode(protocol, parameters, signal, error);
}
