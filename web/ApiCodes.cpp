// Codes without the learner: decode and encode as the commands answer them,
// where a decode's fields sit in its rendering, and the lists the page's
// choosers show (protocols, formats).
#include <cctype>

#include "ircode/formats/Format.h"
#include "ircode/formats/Json.h"
#include "ircode/protocols/Protocols.h"
#include "web/SelfCommand.h"
#include "web/SignalFields.h"
#include "web/WebContext.h"

using namespace ircode;

namespace {

// A protocol or parameter name as the protocol file writes one: the page's
// text becomes one argument of encode and must not read as an option.
bool PlainName(const std::string& name)
{
    // The emptiness test comes first, so name[0] is read only from a name that has one. The first
    // character must be a letter or digit, which refuses "--format" and anything else that could
    // pass for an option.
    if (name.empty() || name.size() > 64 || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
    // '=' and blanks are refused because encode gets its parameters as NAME=NUMBER, so a name such
    // as "D=4" would blur where the number starts. The loop variable is an unsigned char because
    // isalnum is undefined for negative values.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.' && c != '+' && c != ':') return false;
    return true;
}

// {"D": 4, "F": 8} as numbers; false with why.
bool ReadParameters(const nlohmann::json& body, std::map<std::string, long long>& parameters, std::string& error)
{
    // A body with no parameters is valid: the map stays as the caller passed it, empty in both
    // routes here.
    if (!body.contains("parameters")) return true;
    if (!body["parameters"].is_object()) return error = "\"parameters\" is an object of NAME: NUMBER", false;
    for (const auto& [name, value] : body["parameters"].items()) {
        if (!PlainName(name)) return error = "'" + name + "' is no parameter name", false;
        // Both 4.0 and "4" are refused here; 4 passes. Pairs stored before a refusal stay in the
        // map, so a caller must drop it on false, as both do.
        if (!value.is_number_integer()) return error = "the parameter " + name + " needs a whole number", false;
        parameters[name] = value.get<long long>();
    }
    return true;
}

// The command's lines of JSON as one array.
std::string JsonLines(const std::string& text)
{
    std::string array = "[";
    size_t at = 0;
    while (at < text.size()) {
        // The last line may come without its newline: find then gives npos, which min cuts to the
        // text's length, and at = end + 1 ends the loop.
        const size_t end = std::min(text.find('\n', at), text.size());
        // Empty lines are skipped, and an array longer than its opening bracket means a comma is
        // due: "{a}\n\n{b}" becomes "[{a}, {b}]", and empty text becomes "[]". The lines are
        // joined as they are, without being parsed.
        if (end > at) array += (array.size() > 1 ? ", " : "") + text.substr(at, end - at);
        at = end + 1;
    }
    return array + "]";
}

} // namespace

// The handlers keep a reference to context and run long after this function has returned, so
// context must live as long as the server serves requests.
void AddCodeRoutes(httplib::Server& server, CWebContext& context)
{
    server.Post("/api/decode", [&](const httplib::Request& request, httplib::Response& response) {
        nlohmann::json body;
        // A false ReadBody ends the handler with no further reply, so ReadBody itself has to fill
        // the response when it fails. The other routes rely on the same rule.
        if (!ReadBody(request, response, body)) return;
        if (!body.contains("code") || !body["code"].is_string())
            return ReplyError(response, 400, "give the code as text: {\"code\": TEXT}");
        // The code travels as RunSelf's second argument and not in the argument list, where "-"
        // stands in its place. It therefore needs no check like PlainName, whatever characters it
        // holds.
        const CSelfRun run = RunSelf({"--quiet", "decode", "--format", "json", "-"}, body["code"].get<std::string>());
        const std::string results = JsonLines(run.strOut);
        if (run.nExit == 0) return Reply(response, 200, results);
        // A failed decode still returns the lines the command printed, next to the first error, so
        // the page can show both.
        Reply(response, 400, ErrorJson(FirstError(run), "\"results\": " + results));
    });
    server.Post("/api/encode", [&](const httplib::Request& request, httplib::Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        if (!body.contains("protocol") || !body["protocol"].is_string())
            return ReplyError(response, 400, "name the protocol: {\"protocol\": NAME, \"parameters\": {...}}");
        const std::string protocol = body["protocol"].get<std::string>();
        // This check has to come before the name enters the argument list below, where it stands
        // alone with no option name in front of it.
        if (!PlainName(protocol)) return ReplyError(response, 400, "no protocol named " + protocol);
        std::map<std::string, long long> parameters;
        std::string error;
        if (!ReadParameters(body, parameters, error)) return ReplyError(response, 400, error);
        std::vector<std::string> args{"--quiet", "encode", "--format", "json", protocol};
        // The map is ordered by name, so the same parameters give the same command line whatever
        // order the page sent them in. {"F": 8, "D": 4} becomes D=4 F=8.
        for (const auto& [name, value] : parameters) args.push_back(name + "=" + std::to_string(value));
        const CSelfRun run = RunSelf(args, "");
        if (run.nExit == 0) return Reply(response, 200, run.strOut);
        ReplyError(response, 400, FirstError(run));
    });
    server.Post("/api/layout", [&](const httplib::Request& request, httplib::Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        std::string error;
        CSignalLayout layout;
        // An inferred structure: its IRP, every value bound.
        if (body.contains("irp")) {
            // When the body holds both an IRP and a protocol, the IRP decides and the protocol is
            // not looked at.
            if (!body["irp"].is_string()) return ReplyError(response, 400, "\"irp\" is the inferred IRP's text");
            if (!LayOutInferred(context.backend.Protocols(), body["irp"].get<std::string>(), layout, error))
                return ReplyError(response, 400, error);
            return Reply(response, 200, LayoutJson(kInferredProtocolName, layout));
        }
        if (!body.contains("protocol") || !body["protocol"].is_string())
            return ReplyError(response, 400, "name the protocol: {\"protocol\": NAME, \"parameters\": {...}}");
        std::map<std::string, long long> parameters;
        if (!ReadParameters(body, parameters, error)) return ReplyError(response, 400, error);
        const std::string protocol = body["protocol"].get<std::string>();
        // The layout is worked out in this process from the protocol set, with no command line
        // involved, so the protocol's name skips PlainName and an unknown one is left for
        // LayOutSignal to report.
        if (!LayOutSignal(context.backend.Protocols(), protocol, parameters, layout, error))
            return ReplyError(response, 400, error);
        Reply(response, 200, LayoutJson(protocol, layout));
    });
    server.Get("/api/protocols", [&](const httplib::Request&, httplib::Response& response) {
        const CProtocolSet& set = context.backend.Protocols();
        std::string text = "[";
        for (const std::string& name : set.Names()) {
            // Decode-only protocols are left out of the list.
            if (set.IsDecodeOnly(name)) continue;
            text += std::string(text.size() > 1 ? ", " : "") + "{\"name\": " + JsonString(name) +
                    ", \"parameters\": " + JsonString(set.ParameterRanges(name)) + "}";
        }
        Reply(response, 200, text + "]");
    });
    server.Get("/api/formats", [&](const httplib::Request&, httplib::Response& response) {
        std::string text = "[";
        // Formats without a writer are listed too, with "writes": false. That flag uses the same
        // pfnWrite test by which the download route refuses a format, so the two agree.
        for (const CFormatRow* row : FormatTable())
            text += std::string(text.size() > 1 ? ", " : "") + "{\"name\": " + JsonString(row->pszName) +
                    ", \"extensions\": " + JsonString(row->pszExtensions) +
                    ", \"summary\": " + JsonString(row->pszSummary) +
                    ", \"writes\": " + (row->pfnWrite ? "true" : "false") + "}";
        Reply(response, 200, text + "]");
    });
}
