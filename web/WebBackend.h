// What the server asks of the layer that drives the learner: its one
// operation at a time (detect, learn, send, stop), the remote files' locked
// read and atomic write, and the protocols in use. The command implements it
// (cli/ServeBackend.h) over its own session, learn run and remote files, so
// the page and the command do each thing one way.
#pragma once

#include <functional>
#include <string>

#include "ircode/Remote.h"
#include "ircode/formats/Format.h"

namespace ircode {
class CProtocolSet;
}

// An answer: the HTTP status and a JSON body.
struct CServiceResult {
    int nHttp = 200;
    std::string strJson;
};

struct CWebLearnRequest {
    bool bSingle = false;   // a code without repeat is sent once
    bool bNoRepeat = false; // the whole capture as one frame
};

struct CWebSendRequest {
    long nRepeats = -1;      // 0: once; n: the frame and n repeats; -1: for dSeconds
    double dSeconds = 0;     // with nRepeats -1
    int nFrameByte = -1;     // -1: the key's own
    bool bForce = false;     // sent even when grouping moves a duration far
    bool bAsLearned = false; // a toggle protocol's code with the toggle it was learned with
};

class IWebBackend {
public:
    virtual ~IWebBackend() = default;

    // The operation that holds the learner: "" when idle.
    virtual std::string Running() const = 0;
    virtual CServiceResult Detect() = 0;
    virtual CServiceResult Ports() = 0;
    virtual CServiceResult ChoosePort(const std::string& path) = 0;
    // Arms the learner and answers when a key was pressed: learn's JSON.
    virtual CServiceResult Learn(const CWebLearnRequest& request) = 0;
    virtual CServiceResult CancelLearn() = 0;
    // Prepares the key as the send command does and starts it; what names
    // it in the events.
    virtual CServiceResult Send(const ircode::CRemoteKey& key, const std::string& what,
                                const CWebSendRequest& request) = 0;
    // Ends the transmission under way, or sends the stop frame.
    virtual CServiceResult Stop() = 0;
    // The server stops: a capture cancelled, a transmission stopped.
    virtual void Shutdown() = 0;

    virtual const ircode::CProtocolSet& Protocols() const = 0;
    virtual bool LoadRemote(const std::string& path, ircode::CRemote& remote, std::string& error) = 0;
    // Locks the file, reads it, lets change alter it and replaces it
    // atomically; the file is as it was on failure.
    virtual bool UpdateRemote(const std::string& path,
                              const std::function<bool(ircode::CRemote&, std::string&)>& change,
                              ircode::CFormatNotes& notes, std::string& error) = 0;
    // Adds the key, or with replace puts it in the place of its name.
    virtual bool SaveKey(const std::string& path, const ircode::CRemoteKey& key, bool replace,
                         ircode::CFormatNotes& notes, std::string& error) = 0;
};

// {"error": TEXT} with extra members given as "\"k\": v" text.
std::string ErrorJson(const std::string& message, const std::string& extra = "");
