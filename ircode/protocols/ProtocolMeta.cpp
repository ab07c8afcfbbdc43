// Reading a definition's '@key value' lines: one row per key, each a small
// reader of the value's parts (names, numbers, expressions split at ';').
#include "ircode/protocols/ProtocolMeta.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "ircode/TextScan.h"

namespace ircode {

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.emplace_back(
            TrimBlanks(std::string_view(text).substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool Number(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

bool Unsigned(const std::string& text, std::uint32_t& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || !end || *end != '\0' || n > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(n);
    return true;
}

// "key=EXPR" or "when EXPR": the key and the expression's text.
bool KeyAndExpr(const std::string& part, std::string& key, std::string& expr)
{
    if (part.compare(0, 5, "when ") == 0) {
        key = "when";
        expr = TrimBlanks(std::string_view(part).substr(5));
        return !expr.empty();
    }
    const size_t eq = part.find('=');
    if (eq == std::string::npos || eq == 0 || (eq + 1 < part.size() && part[eq + 1] == '=')) return false;
    key = TrimBlanks(std::string_view(part).substr(0, eq));
    expr = TrimBlanks(std::string_view(part).substr(eq + 1));
    return !key.empty() && !expr.empty();
}

struct CReader {
    CIrpProtocol& irp;
    CProtocolMeta& meta;
    std::string& error;

    bool Expr(const std::string& text, CIrpProtocol& names, CIrpExpr& expr)
    {
        std::string message;
        if (ParseIrpExpression(text, names, expr, message)) return true;
        error = "'" + text + "': " + message;
        return false;
    }

    bool Tolerance(const std::string& value, std::optional<double>& to)
    {
        double number = 0;
        if (!Number(value, number)) {
            error = "expected a number";
            return false;
        }
        to = number;
        return true;
    }

    bool Flag(const std::string& value, bool& to)
    {
        if (!value.empty()) {
            error = "takes no value";
            return false;
        }
        to = true;
        return true;
    }

    bool Source(const std::string& value)
    {
        if (value.empty()) {
            error = "names where the definition comes from";
            return false;
        }
        meta.strSource = value;
        return true;
    }

    bool Alias(const std::string& value)
    {
        for (const std::string& name : Split(value, ',')) {
            if (!IsProtocolName(name)) {
                error = "'" + name + "' is not a protocol name";
                return false;
            }
            meta.aliases.push_back(name);
        }
        return true;
    }

    // "P, Q" or "P; when EXPR".
    bool Prefer(const std::string& value)
    {
        const std::vector<std::string> parts = Split(value, ';');
        if (parts.size() > 2) {
            error = "expected NAME, ... or NAME; when EXPR";
            return false;
        }
        if (parts.size() == 2) {
            std::string key, text;
            if (!KeyAndExpr(parts[1], key, text) || key != "when") {
                error = "expected NAME; when EXPR";
                return false;
            }
            CProtocolPreference preference{parts[0], true, {}};
            if (!IsProtocolName(preference.strOver)) {
                error = "'" + preference.strOver + "' is not a protocol name";
                return false;
            }
            if (!Expr(text, irp, preference.when)) return false;
            meta.preferOver.push_back(std::move(preference));
            return true;
        }
        for (const std::string& name : Split(value, ',')) {
            if (!IsProtocolName(name)) {
                error = "'" + name + "' is not a protocol name";
                return false;
            }
            meta.preferOver.push_back({name, false, {}});
        }
        return true;
    }

    bool MinFrames(const std::string& value)
    {
        std::uint32_t n = 0;
        if (!Unsigned(value, n) || n < 1 || n > 100) {
            error = "expected a number of frames, 1 to 100";
            return false;
        }
        meta.nMinFrames = static_cast<int>(n);
        return true;
    }

    // "NAME; when EXPR; address=EXPR; command=EXPR".
    bool IrName(const std::string& value)
    {
        const std::vector<std::string> parts = Split(value, ';');
        CCodeNameRow row;
        row.strName = parts[0];
        bool address = false, command = false;
        for (size_t i = 1; i < parts.size(); ++i) {
            std::string key, text;
            if (!KeyAndExpr(parts[i], key, text)) {
                error = "expected 'when EXPR', 'address=EXPR' or 'command=EXPR', not '" + parts[i] + "'";
                return false;
            }
            CIrpExpr* to = key == "when"      ? &row.when
                           : key == "address" ? &row.address
                           : key == "command" ? &row.command
                                              : nullptr;
            if (!to) {
                error = "'" + key + "' is neither 'when', 'address' nor 'command'";
                return false;
            }
            if (!Expr(text, irp, *to)) return false;
            row.bWhen |= key == "when";
            address |= key == "address";
            command |= key == "command";
        }
        if (row.strName.empty() || !address || !command) {
            error = "expected NAME; [when EXPR;] address=EXPR; command=EXPR";
            return false;
        }
        meta.irNames.push_back(std::move(row));
        return true;
    }

    // "NAME; address:0..MAX; command:0..MAX; [when EXPR;] P=EXPR; ...".
    bool IrEncode(const std::string& value)
    {
        const std::vector<std::string> parts = Split(value, ';');
        CCodeEncodeRow row;
        row.strName = parts[0];
        CIrpProtocol names = CodeEncodeNames();
        bool address = false, command = false;
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            for (const char* bound : {"address:0..", "command:0.."}) {
                const std::string prefix = bound;
                if (part.compare(0, prefix.size(), prefix) != 0) continue;
                const bool isAddress = prefix[0] == 'a';
                if (!Unsigned(part.substr(prefix.size()), isAddress ? row.nMaxAddress : row.nMaxCommand)) {
                    error = "expected " + prefix + "MAX";
                    return false;
                }
                (isAddress ? address : command) = true;
            }
            if (part.compare(0, 8, "address:") == 0 || part.compare(0, 8, "command:") == 0) continue;
            std::string key, text;
            if (!KeyAndExpr(part, key, text)) {
                error = "expected 'when EXPR' or 'PARAMETER=EXPR', not '" + part + "'";
                return false;
            }
            if (key == "when") {
                row.bWhen = true;
                if (!Expr(text, names, row.when)) return false;
                continue;
            }
            if (!irp.Parameter(key)) {
                error = "'" + key + "' is not a parameter of the protocol";
                return false;
            }
            CIrpExpr expr;
            if (!Expr(text, names, expr)) return false;
            row.values.emplace_back(key, std::move(expr));
        }
        if (row.strName.empty() || !address || !command) {
            error = "expected NAME; address:0..MAX; command:0..MAX; ...";
            return false;
        }
        meta.irEncode.push_back(std::move(row));
        return true;
    }
};

struct CFactRow {
    const char* key;
    std::function<bool(CReader&, const std::string&)> read;
};

const std::vector<CFactRow>& FactRows()
{
    static const std::vector<CFactRow> rows = {
        {"alias", [](CReader& r, const std::string& v) { return r.Alias(v); }},
        {"prefer-over", [](CReader& r, const std::string& v) { return r.Prefer(v); }},
        {"relative-tolerance",
         [](CReader& r, const std::string& v) { return r.Tolerance(v, r.meta.relativeTolerance); }},
        {"absolute-tolerance",
         [](CReader& r, const std::string& v) { return r.Tolerance(v, r.meta.absoluteToleranceUs); }},
        {"frequency-tolerance",
         [](CReader& r, const std::string& v) { return r.Tolerance(v, r.meta.frequencyToleranceHz); }},
        {"minimum-leadout", [](CReader& r, const std::string& v) { return r.Tolerance(v, r.meta.minimumLeadoutUs); }},
        {"decode-only", [](CReader& r, const std::string& v) { return r.Flag(v, r.meta.bDecodeOnly); }},
        {"reject-repeatless", [](CReader& r, const std::string& v) { return r.Flag(v, r.meta.bRejectRepeatless); }},
        {"not-decodable", [](CReader& r, const std::string& v) { return r.Flag(v, r.meta.bNotDecodable); }},
        {"min-frames", [](CReader& r, const std::string& v) { return r.MinFrames(v); }},
        {"source", [](CReader& r, const std::string& v) { return r.Source(v); }},
        {"ir", [](CReader& r, const std::string& v) { return r.IrName(v); }},
        {"ir-encode", [](CReader& r, const std::string& v) { return r.IrEncode(v); }},
    };
    return rows;
}

} // namespace

const CIrpProtocol& CodeEncodeNames()
{
    static const CIrpProtocol s_names = [] {
        CIrpProtocol names;
        names.names = {"address", "command"};
        names.definitionOf = {-1, -1};
        names.parameterOf = {-1, -1};
        return names;
    }();
    return s_names;
}

bool ReadProtocolMeta(const std::vector<CProtocolFact>& facts, CIrpProtocol& irp, CProtocolMeta& meta,
                      std::string& error, const CProtocolFact*& bad)
{
    meta = CProtocolMeta{};
    CReader reader{irp, meta, error};
    for (const CProtocolFact& fact : facts) {
        bad = &fact;
        const CFactRow* row = nullptr;
        for (const CFactRow& r : FactRows())
            if (fact.strKey == r.key) row = &r;
        if (!row) {
            error = "unknown fact '@" + fact.strKey + "'";
            return false;
        }
        if (!row->read(reader, fact.strValue)) {
            error = "@" + fact.strKey + ": " + error;
            return false;
        }
        meta.lines.push_back("@" + fact.strKey + (fact.strValue.empty() ? "" : " " + fact.strValue));
    }
    bad = nullptr;
    return true;
}

} // namespace ircode
