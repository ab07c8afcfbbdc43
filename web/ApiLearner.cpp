// The learner's endpoints: detection and the port chooser, learning and its
// cancel, and the event stream the page follows.
#include "web/WebContext.h"

#include <chrono>

#include "ircode/formats/Json.h"

namespace {

// A stream with nothing to say still sends a comment now and then, so a
// connection that went away is noticed and its thread freed.
constexpr auto kStreamQuiet = std::chrono::seconds(15);

} // namespace

// As with the other routes, the handlers hold context by reference, so it must outlive the server.
void AddLearnerRoutes(httplib::Server& server, CWebContext& context)
{
    server.Get("/api/learner", [&](const httplib::Request&, httplib::Response& response) {
        ReplyResult(response, context.backend.Detect());
    });
    server.Get("/api/status", [&](const httplib::Request&, httplib::Response& response) {
        const std::string running = context.backend.Running();
        // An empty name means nothing is running and is sent as a bare null, not as an empty
        // string.
        Reply(response, 200,
              "{\"running\": " + (running.empty() ? std::string("null") : ircode::JsonString(running)) + "}");
    });
    server.Get("/api/ports", [&](const httplib::Request&, httplib::Response& response) {
        ReplyResult(response, context.backend.Ports());
    });
    server.Post("/api/port", [&](const httplib::Request& request, httplib::Response& response) {
        nlohmann::json body;
        if (!ReadBody(request, response, body)) return;
        if (!body.contains("port") || !body["port"].is_string())
            return ReplyError(response, 400, "name the port: {\"port\": PATH}");
        ReplyResult(response, context.backend.ChoosePort(body["port"].get<std::string>()));
    });
    server.Post("/api/learn", [&](const httplib::Request& request, httplib::Response& response) {
        // The body may be left out, which means both options are false. It starts as an empty
        // object because value() throws on a JSON null.
        nlohmann::json body = nlohmann::json::object();
        if (!request.body.empty() && !ReadBody(request, response, body)) return;
        CWebLearnRequest learn;
        learn.bSingle = body.value("single", false);
        learn.bNoRepeat = body.value("no_repeat", false);
        ReplyResult(response, context.backend.Learn(learn));
    });
    server.Post("/api/learn/cancel", [&](const httplib::Request&, httplib::Response& response) {
        ReplyResult(response, context.backend.CancelLearn());
    });
    server.Get("/api/events", [&](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        // The position is taken while the request is handled, before the first chunk is asked for.
        // Events published in between are thus still delivered, and older ones are not replayed.
        const std::uint64_t start = context.hub.NextId();
        // The provider is called again for each chunk, so its position lives on the heap, shared
        // by the provider's copies, and outlasts this handler.
        auto next = std::make_shared<std::uint64_t>(start);
        response.set_chunked_content_provider("text/event-stream", [&, next](size_t, httplib::DataSink& sink) {
            // Blocks this connection's thread until an event with id *next or later exists, the
            // hub closes or the quiet time runs out.
            const std::vector<CWebEvent> events = context.hub.WaitFrom(*next, kStreamQuiet);
            // Closing wakes the wait with an empty list, as a timeout does, so it must be told
            // apart here, before the empty text is turned into a keep-alive.
            if (context.hub.Closed()) {
                sink.done();
                return false;
            }
            std::string text;
            for (const CWebEvent& event : events) {
                text += FormatSse(event);
                *next = event.nId + 1;
            }
            // A line starting with a colon is a comment in an event stream, so the browser drops
            // it. A failed write returns false, which ends the stream.
            if (text.empty()) text = ": quiet\n\n";
            return sink.write(text.data(), text.size());
        });
    });
}
