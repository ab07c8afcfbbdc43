// The remotes folder's endpoints: list, read (our JSON, or any format as a
// download), write a whole remote from any format, and key by key: add,
// rename, move, duplicate, delete. Every write goes through the command's
// locked, atomic read-modify-write, so the command and the page can work on
// one file at once.
#include <cstdio>

#include "ircode/formats/Format.h"
#include "ircode/formats/Json.h"
#include "ircode/formats/KeySignal.h"
#include "web/WebContext.h"

using namespace ircode;

namespace {

// The remote's path from the route, or a 400 given.
bool RemotePath(CWebContext& context, const std::string& name, bool existing, httplib::Response& response,
                std::string& path)
{
    // With existing set, a remote that is not there is an error; without it, the name only has to
    // resolve, which lets the whole-remote write and the key add start a new file. On false the
    // response is already filled, so the caller just returns.
    std::string error;
    const bool resolved =
        existing ? context.store.ResolveExisting(name, path, error) : context.store.Resolve(name, path, error);
    if (resolved) return true;
    // The store reports a missing remote only through its text, so 404 hangs on the message
    // starting with "no remote named". Rewording it there would turn these answers into 400.
    // FindKey in the send routes tests the same words.
    ReplyError(response, error.rfind("no remote named", 0) == 0 ? 404 : 400, error);
    return false;
}

// Gives the notes as a JSON array of strings; no notes give "[]".
std::string NotesJson(const CFormatNotes& notes)
{
    std::string text = "[";
    for (size_t i = 0; i < notes.lines.size(); ++i) text += (i ? ", " : "") + JsonString(notes.lines[i]);
    return text + "]";
}

// One code from text in any format: its only key, renamed.
bool CodeFromText(const std::string& text, const std::string& name, CRemoteKey& key, std::string& error)
{
    CRemote remote;
    CReadChoice choice;
    if (!ReadAnyFormat(text, "", remote, choice, error)) return false;
    // Zero keys are refused as well as several: a file of three answers "the code holds 3 keys;
    // give one".
    if (remote.keys.size() != 1) {
        error = "the code holds " + std::to_string(remote.keys.size()) + " keys; give one";
        return false;
    }
    key = remote.keys[0];
    key.named.strName = name;
    // Wherever these routes give a key another name, they clear strRawText along with it. Keep the
    // two steps together when adding another such place.
    key.strRawText.clear();
    return true;
}

// Runs a change on the remote's keys under the file's lock and answers
// with the remote as it now is.
void ChangeKeys(CWebContext& context, const std::string& name, httplib::Response& response,
                const std::function<bool(CRemote&, std::string&)>& change, int status = 200)
{
    // The change runs inside UpdateRemote, on the remote as that call read it, so checks that
    // depend on the keys (does it exist, is the name taken, is the position in range) belong in
    // the change and not before it. A change returns false with the reason in its string. Failures
    // from UpdateRemote are answered with 400, and status is used for success alone.
    std::string path, error;
    if (!RemotePath(context, name, true, response, path)) return;
    CFormatNotes notes;
    if (!context.backend.UpdateRemote(path, change, notes, error)) return ReplyError(response, 400, error);
    Reply(response, status,
          "{\"remote\": " + JsonString(CRemoteStore::FileName(name)) + ", \"notes\": " + NotesJson(notes) + "}");
}

// Only words the refusal; the caller does the comparison with kMaxFormatBytes.
std::string TooLarge(size_t bytes)
{
    return "the upload of " + std::to_string(bytes) + " bytes is over the formats' limit of " +
           std::to_string(kMaxFormatBytes);
}

// Joins the key names with commas for error messages; a remote without keys gives an empty string.
std::string KeyList(const CRemote& remote)
{
    std::string list;
    for (const std::string& name : remote.KeyNames()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Gives the key's index, or a negative number with why filled in, listing the keys there are. The
// index fits only the remote it was looked up in, so each change calls this anew on the remote it
// is given.
int KeyIndex(const CRemote& remote, const std::string& key, std::string& why)
{
    const int index = remote.IndexOf(key);
    if (index < 0) why = "no key '" + key + "'; its keys: " + KeyList(remote);
    return index;
}

} // namespace

// The remote's name in a route is matched by [^/]+ and so holds no slash, while a key's name is
// matched by .+ and may hold some. The handlers keep context by reference, so it must outlive the
// server.
void AddRemoteRoutes(httplib::Server& server, CWebContext& context)
{
    server.Get("/api/remotes", [&](const httplib::Request&, httplib::Response& response) {
        std::string text = "[";
        for (const CRemoteEntry& entry : context.store.List())
            text += std::string(text.size() > 1 ? ", " : "") + "{\"name\": " + JsonString(entry.strName) +
                    ", \"bytes\": " + std::to_string(entry.nBytes) + "}";
        Reply(response, 200, text + "]");
    });
    server.Get(R"(/api/remotes/([^/]+))", [&](const httplib::Request& request, httplib::Response& response) {
        std::string path, error;
        if (!RemotePath(context, request.matches[1], true, response, path)) return;
        // Whether "format" was given matters twice: without it the remote is shown as JSON in the
        // page, and with it, even as format=json, the answer is a download.
        const std::string wanted = request.has_param("format") ? request.get_param_value("format") : "json";
        const CFormatRow* format = FindFormat(wanted);
        // A format that can only be read is refused with the same words as an unknown one.
        if (!format || !format->pfnWrite) return ReplyError(response, 400, "no format '" + wanted + "' to write");
        CRemote loaded;
        if (!context.backend.LoadRemote(path, loaded, error)) return ReplyError(response, 400, error);
        // As convert writes it: the same options, the same protocols.
        CWriteOptions write;
        // The writer gets a pointer into the backend, not a copy, so the protocol set must stay in
        // place until pfnWrite returns.
        write.pProtocols = &context.backend.Protocols();
        std::string text;
        CFormatNotes notes;
        if (!format->pfnWrite(loaded, write, text, notes, error))
            return ReplyError(response, 400, std::string(format->pszName) + ": " + error);
        if (request.has_param("format")) {
            std::string base = CRemoteStore::FileName(request.matches[1]);
            // The name is cut at its first dot, so "tv.den.json" gives "tv". Without a dot, find
            // gives npos and substr keeps the whole name.
            base = base.substr(0, base.find('.'));
            std::string extension = format->pszExtensions;
            // The extensions stand in one string separated by blanks, and the first one is used:
            // ".a .b" gives ".a". Nothing is put between base and extension, so the table's entry
            // has to bring its own dot.
            extension = extension.substr(0, extension.find(' '));
            response.set_header("Content-Disposition", "attachment; filename=\"" + base + extension + "\"");
            response.set_content(text, "application/octet-stream");
            return;
        }
        response.set_content(text, "application/json");
    });
    server.Put(R"(/api/remotes/([^/]+))", [&](const httplib::Request& request, httplib::Response& response) {
        std::string path, error;
        // The remote need not exist yet, as this route also creates one.
        if (!RemotePath(context, request.matches[1], false, response, path)) return;
        // The size is checked before the text is parsed, so an oversized upload costs no parsing
        // and gets its own status, 413.
        if (request.body.size() > kMaxFormatBytes) return ReplyError(response, 413, TooLarge(request.body.size()));
        CRemote read;
        CReadChoice choice;
        if (!ReadAnyFormat(request.body, "", read, choice, error)) return ReplyError(response, 400, error);
        // A text that parses but holds no key is refused here, before the existing remote is
        // replaced by nothing.
        if (read.keys.empty()) return ReplyError(response, 400, "the file holds no key");
        CFormatNotes notes;
        // The upload is parsed in full before this call, so text that cannot be read leaves the
        // stored remote untouched, and the change itself is a mere assignment.
        const bool written = context.backend.UpdateRemote(
            path,
            [&](CRemote& remote, std::string&) {
                // Replaces the whole remote, with no merging of keys. It copies and does not move,
                // because the answer below still counts read.keys.
                remote = read;
                return true;
            },
            notes, error);
        if (!written) return ReplyError(response, 400, error);
        // The answer is 201 whether the remote was new or replaced. "keys" counts the keys read
        // from the upload, and "read_as" names the format that was recognised.
        Reply(response, 201,
              "{\"remote\": " + JsonString(CRemoteStore::FileName(request.matches[1])) +
                  ", \"read_as\": " + JsonString(choice.pFormat->pszName) +
                  ", \"keys\": " + std::to_string(read.keys.size()) + ", \"notes\": " + NotesJson(notes) + "}");
    });
    server.Delete(R"(/api/remotes/([^/]+))", [&](const httplib::Request& request, httplib::Response& response) {
        std::string path;
        // Only an existing remote can be deleted; a missing one ends here with 404, before the
        // file system is touched.
        if (!RemotePath(context, request.matches[1], true, response, path)) return;
        if (std::remove(path.c_str()) != 0) return ReplyError(response, 500, "cannot remove " + path);
        Reply(response, 200, "{\"deleted\": " + JsonString(CRemoteStore::FileName(request.matches[1])) + "}");
    });
    server.Post(R"(/api/remotes/([^/]+)/keys)", [&](const httplib::Request& request, httplib::Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        if (!body.contains("name") || !body["name"].is_string() || !body.contains("code"))
            return ReplyError(response, 400, "give the key: {\"name\": KEY, \"code\": ..., \"replace\": bool}");
        // The name is checked before the code is parsed, and the code before the path is resolved,
        // so a request with several mistakes is told of the name first.
        const std::string keyName = body["name"].get<std::string>();
        std::string error;
        if (!NameFits(keyName, error)) return ReplyError(response, 400, error);
        // A learned code comes as learn's JSON object; any other as text.
        const std::string text = body["code"].is_string() ? body["code"].get<std::string>() : body["code"].dump();
        CRemoteKey key;
        if (!CodeFromText(text, keyName, key, error)) return ReplyError(response, 400, error);
        std::string path;
        // The remote need not exist: the first key saved under a new name can start it.
        if (!RemotePath(context, request.matches[1], false, response, path)) return;
        CFormatNotes notes;
        // A name already taken is known only by the words "already has a key" somewhere in the
        // error, which become 409 so the page can tell a clash from other failures. Without
        // "replace" in the body the key is not to be overwritten.
        if (!context.backend.SaveKey(path, key, body.value("replace", false), notes, error))
            return ReplyError(response, error.find("already has a key") != std::string::npos ? 409 : 400, error);
        Reply(response, 201,
              "{\"remote\": " + JsonString(CRemoteStore::FileName(request.matches[1])) +
                  ", \"key\": " + JsonString(keyName) + ", \"notes\": " + NotesJson(notes) + "}");
    });
    server.Patch(R"(/api/remotes/([^/]+)/keys/(.+))", [&](const httplib::Request& request,
                                                          httplib::Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        const std::string keyName = request.matches[2];
        const bool rename = body.contains("name"), move = body.contains("position");
        // rename == move refuses both "give neither" and "give both" in one test. The type tests
        // follow it, each applied only to the member that is present.
        if (rename == move || (rename && !body["name"].is_string()) || (move && !body["position"].is_number_integer()))
            return ReplyError(response, 400, "give one change: {\"name\": NEW} or {\"position\": N}");
        std::string error;
        const std::string newName = rename ? body["name"].get<std::string>() : "";
        if (rename && !NameFits(newName, error)) return ReplyError(response, 400, error);
        // Read as a long long and left unchecked here, because the valid range depends on the key
        // count, which is known only inside the change.
        const long long position = move ? body["position"].get<long long>() : 0;
        ChangeKeys(context, request.matches[1], response, [&](CRemote& remote, std::string& why) {
            const int index = KeyIndex(remote, keyName, why);
            if (index < 0) return false;
            if (rename) {
                // Renaming a key to its own name is let through; without the first test, IndexOf
                // would find the key itself and report a clash.
                if (newName != keyName && remote.IndexOf(newName) >= 0)
                    return why = "there is a key '" + newName + "' already", false;
                remote.keys[size_t(index)].named.strName = newName;
                remote.keys[size_t(index)].strRawText.clear();
                return true;
            }
            // The range is tested on the list with the key still in it. The key was found, so
            // there is at least one and size() - 1 cannot wrap below zero.
            if (position < 0 || position >= static_cast<long long>(remote.keys.size()))
                return why = "position " + std::to_string(position) + " is outside 0.." +
                             std::to_string(remote.keys.size() - 1),
                       false;
            // The position is the index the key has afterwards, counted from 0. With A B C D,
            // moving A to 2 first leaves B C D and then gives B C A D. Moving it to 3 inserts at
            // the end, which is valid because the shortened list has three keys. The copy is
            // needed because erase destroys the element.
            CRemoteKey moved = remote.keys[size_t(index)];
            remote.keys.erase(remote.keys.begin() + index);
            remote.keys.insert(remote.keys.begin() + position, moved);
            return true;
        });
    });
    server.Delete(R"(/api/remotes/([^/]+)/keys/(.+))",
                  [&](const httplib::Request& request, httplib::Response& response) {
                      const std::string keyName = request.matches[2];
                      ChangeKeys(context, request.matches[1], response, [&](CRemote& remote, std::string& why) {
                          // Looked up on the remote the change is given, so the index is right
                          // even if the file was altered since the page last read it.
                          const int index = KeyIndex(remote, keyName, why);
                          if (index < 0) return false;
                          remote.keys.erase(remote.keys.begin() + index);
                          return true;
                      });
                  });
    server.Post(R"(/api/remotes/([^/]+)/duplicate/(.+))",
                [&](const httplib::Request& request, httplib::Response& response) {
                    nlohmann::json body;
                    if (!ReadBody(request, response, body)) return;
                    if (!body.contains("name") || !body["name"].is_string())
                        return ReplyError(response, 400, "name the copy: {\"name\": NEW}");
                    const std::string keyName = request.matches[2], copyName = body["name"].get<std::string>();
                    std::string error;
                    if (!NameFits(copyName, error)) return ReplyError(response, 400, error);
                    // Success is answered with 201, since a key is created, where the other key
                    // changes keep ChangeKeys' default of 200.
                    ChangeKeys(
                        context, request.matches[1], response,
                        [&](CRemote& remote, std::string& why) {
                            const int index = KeyIndex(remote, keyName, why);
                            if (index < 0) return false;
                            // Unlike a rename, a copy may not bear the original's own name, as
                            // that would leave two keys alike.
                            if (remote.IndexOf(copyName) >= 0)
                                return why = "there is a key '" + copyName + "' already", false;
                            // The copy is altered before it goes in, so the original keeps its
                            // name, raw text and comments. It lands right behind the original:
                            // duplicating A in A B as A2 gives A A2 B.
                            CRemoteKey copy = remote.keys[size_t(index)];
                            copy.named.strName = copyName;
                            copy.strRawText.clear();
                            copy.comments.clear();
                            remote.keys.insert(remote.keys.begin() + index + 1, copy);
                            return true;
                        },
                        201);
                });
    // Stores nothing: the code is read into a temporary remote and answered as timings, for one
    // key or many.
    server.Post("/api/signals", [&](const httplib::Request& request, httplib::Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        if (!body.contains("code") || !body["code"].is_string())
            return ReplyError(response, 400, "give the code as text: {\"code\": TEXT}");
        CRemote remote;
        CReadChoice choice;
        std::string error;
        if (!ReadAnyFormat(body["code"].get<std::string>(), "", remote, choice, error))
            return ReplyError(response, 400, error);
        std::string keys = "[";
        for (const CRemoteKey& key : remote.keys) {
            // Declared inside the loop, so each key starts from a fresh signal and no timings are
            // carried over from the key before.
            CIrSignal signal;
            // A key with no signal to show is skipped and its error dropped, so the list can be
            // shorter than the code's keys, or empty, and the answer is still 200.
            if (!SignalOfKey(key, context.backend.Protocols(), signal, error)) continue;
            auto array = [](const std::vector<int>& values) {
                std::string text = "[";
                for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
                return text + "]";
            };
            // to_string writes a double with six decimals, so a duty cycle of 0.33 appears as
            // 0.330000. The list's closing bracket is added in the reply below.
            keys += std::string(keys.size() > 1 ? ", " : "") + "{\"name\": " + JsonString(key.Name()) +
                    ", \"carrier_hz\": " + std::to_string(signal.nCarrierHz) +
                    ", \"duty_cycle\": " + std::to_string(signal.dDutyCycle) +
                    ", \"intro_us\": " + array(signal.introUs) + ", \"repeat_us\": " + array(signal.repeatUs) +
                    ", \"ending_us\": " + array(signal.endingUs) + "}";
        }
        Reply(response, 200, "{\"format\": " + JsonString(choice.pFormat->pszName) + ", \"keys\": " + keys + "]}");
    });
}
