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

#include "ircode/TextScan.h"
#include "ircode/protocols/CodeRows.h"
#include "ircode/protocols/FitRanking.h"
#include "ircode/protocols/FitReuse.h"
#include "ircode/protocols/IrpDecode.h"
#include "ircode/protocols/IrpRender.h"
#include "ircode/protocols/ProtocolEntry.h"
#include "ircode/protocols/ProtocolFile.h"
#include "ircode/protocols/Protocols.h"

namespace ircode {

namespace {

std::shared_ptr<const CProtocolEntry> MakeEntry(const CProtocolLine& line, const std::string& fileName,
                                                std::string& error)
{
    auto entry = std::make_shared<CProtocolEntry>();
    entry->strName = line.strName;
    entry->strIrp = TrimBlanks(line.strIrp);
    entry->strFile = fileName;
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
    const CProtocolFact* bad = nullptr;
    if (!ReadProtocolMeta(line.facts, entry->irp, entry->meta, message, bad)) {
        error = fileName + ":" + std::to_string(bad ? bad->nLine : 0) + ":" + std::to_string(bad ? bad->nColumn : 0) +
                ": " + line.strName + ": " + message;
        return nullptr;
    }
    entry->compiled = CompileIrp(entry->irp, MatchPolicyOf(entry->meta));
    entry->bHasToggle = entry->irp.Parameter("T") != nullptr;
    MarkEndingOnly(*entry);
    for (size_t p = 0; p < entry->irp.parameters.size(); ++p) entry->parametersByName.push_back(p);
    const CIrpProtocol& irp = entry->irp;
    std::sort(entry->parametersByName.begin(), entry->parametersByName.end(), [&](size_t a, size_t b) {
        return irp.names[size_t(irp.parameters[a].nName)] < irp.names[size_t(irp.parameters[b].nName)];
    });
    const CIrpShape& shape = entry->compiled.shape;
    if (shape.pRepeat && shape.nPrefixItems == 0) entry->nMinFrames = std::max(1, shape.nIntroCopies);
    if (entry->meta.nMinFrames > 0) entry->nMinFrames = entry->meta.nMinFrames;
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
        // A definition the parser cannot read yet leaves the rest loaded.
        for (const CProtocolLine& line : lines) {
            if (auto entry = MakeEntry(line, path, error))
                table->entries.push_back(std::move(entry));
            else
                table->notLoaded.push_back(error);
        }
        table->Link();
        return std::shared_ptr<const CProtocolTable>(table);
    }();
    return s_table;
}

std::string Range(const CIrpProtocol& irp, const CIrpParameter& parameter)
{
    return irp.names[size_t(parameter.nName)] + ":" + std::to_string(parameter.nMin) + ".." +
           std::to_string(parameter.nMax);
}

// A protocol's last fit on this thread and the decoded values it was made
// from: a recording repeats its keys, and equal values give an equal fit.
struct CFitMemo {
    std::uint64_t nSerial = 0; // the protocol's (CIrpCompiled::nSerial); 0: empty
    std::vector<long long> values;
    std::vector<bool> defaulted;
    bool bRepeatDecoded = false;
    bool bEndingDecoded = false;
    CProtocolFit fit;
};

// What a thread's decodes reuse from one signal to the next.
struct CDecodeRoom {
    CIrpInput input;
    CIrpDecoder decoder;
    CIrpDecoded decoded;
    CIrpEnv values; // a fit's values for its .ir row
    std::vector<CRankedMatch> ranked;
    std::vector<CFitMemo> memo; // per entry, by its place in the table
    CFitReuse reuse;            // the fits of signals before, with what decided them
    std::vector<std::uint32_t> candidates, stamps;
    std::vector<std::uint64_t> passed; // per entry: the starts its prefilters held at
    std::uint32_t nStamp = 0;
};

// The calling thread's room, found once per decode: a thread's variable
// in a shared library is looked up through a call each time it is named.
[[gnu::noinline]] CDecodeRoom& ThreadRoom()
{
    thread_local CDecodeRoom room;
    return room;
}

} // namespace

size_t FitsReusedOnThisThread() { return ThreadRoom().reuse.Reused(); }

namespace {

// Whether a decode saw the protocol's repeat part beyond its first frame.
// Where nothing but durations come before the repeated frame (NEC2,
// JVC_squashed), the first copy of it is that first frame: a lone JVC frame
// is no JVC_squashed, and a lone NEC frame no NEC2.
bool RepeatPartSeen(const CProtocolEntry& entry, const CIrpDecoded& decoded)
{
    const CIrpShape& shape = entry.compiled.shape;
    const int repeats = decoded.nFrames - (shape.nPrefixItems > 0 ? 1 : 0);
    const bool firstIsRepeat = shape.nPrefixItems == 0 || entry.compiled.bPrefixIsLeader;
    return decoded.bRepeatDecoded && repeats >= (firstIsRepeat ? 2 : 1);
}

// Whether a fit explains the whole signal: what it leaves out at the start
// is no more than a leader a capture may miss (a gap, or one flash and gap),
// and at the end no more than the final gap.
bool ExplainsAll(const CIrpInput& input, const CRankedMatch& r)
{
    const size_t total = input.durations.size();
    const size_t end = r.nStart + r.nCovered;
    return r.nStart <= 2 && end + 1 >= total;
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
void MakeFit(const CProtocolEntry& entry, const CIrpDecoded& decoded, CIrpEnv& all, CProtocolFit& fit)
{
    fit.protocol = entry.strName;
    fit.nParameters = 0;
    fit.flipperProtocol = {};
    fit.nFlipperAddress = fit.nFlipperCommand = 0;
    const CIrpProtocol& irp = entry.irp;
    if (fit.parameters.size() < irp.parameters.size()) fit.parameters.resize(irp.parameters.size());
    all.Reset(irp.names.size());
    for (const CIrpParameter& parameter : irp.parameters)
        all.Set(parameter.nName, decoded.env.values[size_t(parameter.nName)]);
    CNamedCode code;
    if (CodeNameOf(entry, all, code)) {
        fit.flipperProtocol = code.strName;
        fit.nFlipperAddress = code.nAddress;
        fit.nFlipperCommand = code.nCommand;
    }
    // A value equal to its default goes without saying; a toggle is always
    // told; a value only the unread ending holds is not known.
    fit.bPartial = false;
    for (size_t p : entry.parametersByName) {
        const CIrpParameter& parameter = irp.parameters[p];
        const bool unread = entry.endingOnly[p] && !decoded.bEndingDecoded;
        if (unread) fit.bPartial = true;
        if ((decoded.defaulted[p] && !parameter.bMemory) || unread) continue;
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
    table->Link();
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

namespace {

// Every candidate protocol matched against the room's input, its fits into
// the room's ranked list, unranked; the decisions noted for the next signal.
void MatchAll(const CProtocolTable& table, CDecodeRoom& room)
{
    const CIrpInput& input = room.input;
    std::vector<CRankedMatch>& ranked = room.ranked;
    std::vector<CFitMemo>& memo = room.memo;
    room.decoder.Begin(input);
    ranked.clear();
    CIrpDecoded& decoded = room.decoded;
    CIrpCells* cells = room.reuse.Begin(input);
    room.decoder.m_pCells = cells;
    // Only the entries whose prefilters hold at a start: with a few hundred
    // protocols, visiting each to be ruled out cost more than the matches.
    table.screen.Candidates(input, room.candidates, room.passed, room.stamps, room.nStamp, cells);
    for (const std::uint32_t order : room.candidates) {
        const CProtocolEntry& entry = *table.entries[order];
        if (!room.decoder.Decode(entry.irp, entry.compiled, decoded, &room.passed[order])) continue;
        if (entry.meta.bRejectRepeatless && !RepeatPartSeen(entry, decoded)) continue;
        CFitMemo& last = memo[order];
        const CIrpProtocol& irp = entry.irp;
        bool same = last.nSerial == entry.compiled.nSerial && last.bRepeatDecoded == decoded.bRepeatDecoded &&
                    last.bEndingDecoded == decoded.bEndingDecoded && last.values.size() == irp.names.size();
        for (size_t p = 0; same && p < irp.parameters.size(); ++p) {
            const size_t name = size_t(irp.parameters[p].nName);
            same = last.values[name] == decoded.env.values[name] && last.defaulted[p] == decoded.defaulted[p];
        }
        if (!same) {
            MakeFit(entry, decoded, room.values, last.fit);
            last.nSerial = entry.compiled.nSerial;
            last.bRepeatDecoded = decoded.bRepeatDecoded;
            last.bEndingDecoded = decoded.bEndingDecoded;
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
        r.pValues = &last.values;
        r.bRepeatDecoded = decoded.bRepeatDecoded;
        r.nStart = decoded.nStart;
        r.nCovered = decoded.nEnd - decoded.nStart;
        r.nChecked = decoded.nChecked;
        r.dError = decoded.dError;
        r.nOrder = order;
        ranked.push_back(r);
        if (cells) room.reuse.Note(r, decoded, irp.dFrequencyHz);
    }
    room.decoder.m_pCells = nullptr;
    if (cells) room.reuse.Keep(table.nSerial, input);
}

} // namespace

void CProtocolSet::DecodeFits(const CIrSignal& signal, std::vector<CProtocolFit>& fits) const
{
    // Kept per thread: a file of many signals reuses the room of the last.
    // The fits' lists only grow, and a fit's fields are set one by one, so
    // that no fit is cleared or copied whole.
    CDecodeRoom& room = ThreadRoom();
    CIrpInput& input = room.input;
    std::vector<CRankedMatch>& ranked = room.ranked;
    // Sized before the fits point into it.
    if (room.memo.size() < m_table->entries.size()) room.memo.resize(m_table->entries.size());
    PrepareIrpInput(signal, input);
    // A held key's frame within the decisions of one before takes its fits.
    std::vector<signed char>* strengths = nullptr;
    if (!room.reuse.Reuse(m_table->nSerial, input, ranked, strengths)) MatchAll(*m_table, room);
    const size_t nKept = RankFits(*m_table, ranked, strengths);
    size_t nFits = 0;
    for (size_t i = 0; i < nKept; ++i) {
        if (fits.size() == nFits) fits.emplace_back();
        CopyFit(*ranked[i].pFit, fits[nFits]);
        fits[nFits].nEnd = ranked[i].nStart + ranked[i].nCovered;
        fits[nFits++].bPartial = ranked[i].pFit->bPartial || !ExplainsAll(input, ranked[i]);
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
    match.bPartial = fit.bPartial;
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

bool CProtocolSet::RestAfter(const CIrSignal& signal, const CProtocolFit& fit, CIrSignal& rest) const
{
    // A flash, a gap and a flash at least: less is no frame.
    constexpr size_t kLeast = 3;
    if (signal.HasRepeat() || !signal.endingUs.empty()) return false;
    CIrpInput input;
    PrepareIrpInput(signal, input);
    const std::vector<int>& d = input.durations;
    size_t at = fit.nEnd;
    while (at < d.size() && d[at] < 0) ++at;
    if (at == 0 || at + kLeast > d.size()) return false;
    rest = CIrSignal{};
    rest.nCarrierHz = signal.nCarrierHz;
    rest.dDutyCycle = signal.dDutyCycle;
    for (size_t i = at; i < d.size(); ++i) rest.introUs.push_back(std::abs(d[i]));
    return true;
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
    CIrpEnv values;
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

bool CProtocolSet::IsFlipperProtocol(const std::string& name) { return HasCodeEncodeRow(*Shipped().m_table, name); }

bool CProtocolSet::FlipperToProtocol(const std::string& flipperProtocol, std::uint32_t address, std::uint32_t command,
                                     std::string& protocol, std::map<std::string, long long>& parameters,
                                     std::string& error)
{
    return ParametersOfCode(*Shipped().m_table, flipperProtocol, address, command, protocol, parameters, error);
}

bool CProtocolSet::EncodeFlipper(const std::string& flipperProtocol, std::uint32_t address, std::uint32_t command,
                                 CIrSignal& signal, std::string& error) const
{
    std::string protocol;
    std::map<std::string, long long> parameters;
    return ParametersOfCode(*m_table, flipperProtocol, address, command, protocol, parameters, error) &&
           Encode(protocol, parameters, signal, error);
}

bool CProtocolSet::FindProtocol(const std::string& name, std::string& protocol, std::string& error) const
{
    std::string ambiguous;
    if (const CProtocolEntry* entry = m_table->FindLoose(name, ambiguous)) {
        protocol = entry->strName;
        return true;
    }
    error = ambiguous.empty() ? "unknown protocol " + name : name + " is ambiguous: " + ambiguous;
    return false;
}

std::vector<std::string> CProtocolSet::Aliases(const std::string& protocol) const
{
    const CProtocolEntry* entry = m_table->Find(protocol);
    return entry ? entry->meta.aliases : std::vector<std::string>{};
}

std::string CProtocolSet::Source(const std::string& protocol) const
{
    const CProtocolEntry* entry = m_table->Find(protocol);
    if (!entry) return {};
    if (!entry->meta.strSource.empty()) return entry->meta.strSource;
    // The shipped file holds the public database but for the few it says are ours.
    return entry->strFile == ShippedProtocolPath() ? kPublicDatabase : entry->strFile;
}

std::vector<std::string> CProtocolSet::Facts(const std::string& protocol) const
{
    const CProtocolEntry* entry = m_table->Find(protocol);
    return entry ? entry->meta.lines : std::vector<std::string>{};
}

bool CProtocolSet::IsDecodeOnly(const std::string& protocol) const
{
    const CProtocolEntry* entry = m_table->Find(protocol);
    return entry && entry->meta.bDecodeOnly;
}

std::vector<std::string> CProtocolSet::NotLoaded() const { return m_table->notLoaded; }

} // namespace ircode
