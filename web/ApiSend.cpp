// Sending: a key of a remote or a code in any format, handed to the backend
// that prepares it as the send command does; and the stop.
#include <cmath>

#include "ircode/formats/Format.h"
#include "web/WebContext.h"

using namespace ircode;

namespace {

// A send with no end given runs while the page holds the button; a page
// that went away without its stop is stopped here.
constexpr double kHoldLimitSeconds = 60;
// The refusal for "count" spells this limit out as text, so change both together.
constexpr long kMaxCount = 100000;

// Finds what to send: a code given directly wins over a remote and key. On success what holds a
// label for the send, either "code" or the file's name and the key's. On failure status goes with
// error: 404 for a missing remote or key, 400 for the rest.
bool FindKey(CWebContext& context, const nlohmann::json& body, CRemoteKey& key, std::string& what, int& status,
             std::string& error)
{
    status = 400;
    CRemote remote;
    if (body.contains("code")) {
        // A learned code arrives as a JSON object and is turned back into text, so both kinds pass
        // through the same reader.
        const std::string text = body["code"].is_string() ? body["code"].get<std::string>() : body["code"].dump();
        CReadChoice choice;
        if (!ReadAnyFormat(text, "", remote, choice, error)) return false;
        if (remote.keys.size() != 1)
            return error = "the code holds " + std::to_string(remote.keys.size()) + " keys; give one", false;
        key = remote.keys[0];
        what = "code";
        return true;
    }
    if (!body.contains("remote") || !body["remote"].is_string() || !body.contains("key") || !body["key"].is_string())
        return error = "give {\"remote\": R, \"key\": K} or {\"code\": ...}", false;
    std::string path;
    const std::string name = body["remote"].get<std::string>(), keyName = body["key"].get<std::string>();
    if (!context.store.ResolveExisting(name, path, error)) {
        if (error.rfind("no remote named", 0) == 0) status = 404;
        return false;
    }
    CRemote loaded;
    if (!context.backend.LoadRemote(path, loaded, error)) return false;
    const int index = loaded.IndexOf(keyName);
    if (index < 0) {
        // Set just for this case, because LoadRemote's failure above has to keep the 400.
        status = 404;
        std::string keys;
        for (const std::string& each : loaded.KeyNames()) keys += (keys.empty() ? "" : ", ") + each;
        return error = CRemoteStore::FileName(name) + " has no key '" + keyName + "'; its keys: " + keys, false;
    }
    key = loaded.keys[size_t(index)];
    what = CRemoteStore::FileName(name) + " " + keyName;
    return true;
}

} // namespace

void AddSendRoutes(httplib::Server& server, CWebContext& context)
{
    server.Post("/api/send", [&](const httplib::Request& request, httplib::Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        const bool once = body.value("once", false), timed = body.contains("seconds"), counted = body.contains("count");
        // "once": false does not count as a choice, while seconds and count do so by being present
        // at all. With none of the three, the send is held until stopped.
        if (int(once) + int(timed) + int(counted) > 1)
            return ReplyError(response, 400, "seconds, once and count exclude each other");
        // Writing !(x > 0) instead of x <= 0 refuses a NaN as well; isfinite then refuses
        // infinity.
        if (timed && (!body["seconds"].is_number() || !(body["seconds"].get<double>() > 0) ||
                      !std::isfinite(body["seconds"].get<double>())))
            return ReplyError(response, 400, "seconds takes a number of seconds above 0");
        // The upper bound also keeps the later cast to long in range where long has 32 bits.
        if (counted && (!body["count"].is_number_integer() || body["count"].get<long long>() < 0 ||
                        body["count"].get<long long>() > kMaxCount))
            return ReplyError(response, 400, "count takes a number of repeats from 0 to 100000");
        // The 0LL default makes value() give a long long, so 300 is seen as 300 and refused
        // instead of being narrowed first.
        const long long frameByte = body.value("frame_byte", 0LL);
        if (frameByte < 0 || frameByte > 255) return ReplyError(response, 400, "frame_byte takes 0 to 255");

        CRemoteKey key;
        std::string what, error;
        int status = 400;
        // The options are all checked before this point, so a bad one is refused without reading a
        // remote.
        if (!FindKey(context, body, key, what, status, error)) return ReplyError(response, status, error);
        CWebSendRequest send;
        // Once means 0 repeats, a count is passed on as given, and -1 says that no count was set.
        send.nRepeats = once ? 0 : counted ? static_cast<long>(body["count"].get<long long>()) : -1;
        // The 60-second limit is passed with once and count too, not just for a held button.
        send.dSeconds = timed ? body["seconds"].get<double>() : kHoldLimitSeconds;
        // An absent frame byte becomes -1, which keeps it apart from a given 0; the 0 used for the
        // range test above does not reach the backend.
        send.nFrameByte = body.contains("frame_byte") ? static_cast<int>(frameByte) : -1;
        send.bForce = body.value("force", false);
        send.bAsLearned = body.value("as_learned", false);
        ReplyResult(response, context.backend.Send(key, what, send));
    });
    server.Post("/api/stop", [&](const httplib::Request&, httplib::Response& response) {
        ReplyResult(response, context.backend.Stop());
    });
}
