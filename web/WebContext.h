// What the API's handlers share: the learner service, the remotes folder,
// the event hub and the global options, and the small helpers every group
// of endpoints answers with.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

#include "web/EventHub.h"
#include "web/RemoteStore.h"
#include "web/WebBackend.h"

struct CWebContext {
    CEventHub& hub;
    IWebBackend& backend;
    CRemoteStore& store;
};

// The answer: a status and a JSON body.
void Reply(httplib::Response& response, int status, const std::string& json);
void ReplyError(httplib::Response& response, int status, const std::string& message);
void ReplyResult(httplib::Response& response, const CServiceResult& result);
// The body as a JSON object; false (a 400 already given) when it is not one.
bool ReadBody(const httplib::Request& request, httplib::Response& response, nlohmann::json& body);

// Each group of endpoints adds its routes.
void AddLearnerRoutes(httplib::Server& server, CWebContext& context);
void AddCodeRoutes(httplib::Server& server, CWebContext& context);
void AddRemoteRoutes(httplib::Server& server, CWebContext& context);
void AddSendRoutes(httplib::Server& server, CWebContext& context);
