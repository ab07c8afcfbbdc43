// Rebuilding stored signals as keys of a remote.
#include "codedb/Export.h"

#include "codedb/CodeKey.h"

using namespace ircode;

bool KeyOfSignal(const CSignalRecord& signal, const CProtocolSet& protocols, CRemoteKey& key, std::string& error)
{
    key = CRemoteKey{};
    key.named.strName = signal.strKey;
    // Kept durations come before the code text: a partial decode has both, and encoding its text
    // would lose what the protocol does not explain.
    if (!signal.strRaw.empty()) {
        if (!UnpackSignal(signal.strRaw, key.named.signal)) return error = "its stored durations do not read", false;
        // A timing key names no protocol, so strDecode stays empty for it.
        if (!signal.strCode.starts_with("~")) key.strDecode = signal.strCode;
        return true;
    }
    std::string protocol;
    std::map<std::string, long long> parameters;
    // A timing key is refused here, since its text is a hash from which no durations can be
    // rebuilt.
    if (!ParseCodeKey(signal.strCode, protocol, parameters)) return error = "no durations kept for its timing", false;
    key.strDecode = signal.strCode;
    // Tried first with the parameters as stored, and only on failure with a toggle added. Either
    // way strDecode keeps the stored text, without T.
    if (protocols.Encode(protocol, parameters, key.named.signal, error)) return true;
    // The toggle was left out of the key; a remote starts with it clear.
    parameters["T"] = 0;
    return protocols.Encode(protocol, parameters, key.named.signal, error);
}

bool RemoteOfFile(CCodeDatabase& db, const CProtocolSet& protocols, long long fileId, CRemote& remote,
                  std::string& error)
{
    CFileRecord file;
    std::vector<CSignalRecord> signals;
    if (!db.File(fileId, file, error) || !db.Signals(fileId, signals, error)) return false;
    remote = CRemote{};
    remote.strName = file.strModel.empty() ? kDefaultRemoteName : file.strModel;
    for (const CSignalRecord& signal : signals) {
        CRemoteKey key;
        // One key that cannot be built fails the whole remote, with the key's name put before the
        // reason.
        if (!KeyOfSignal(signal, protocols, key, error)) return error = signal.strKey + ": " + error, false;
        remote.keys.push_back(std::move(key));
    }
    return true;
}
