// The folder of remotes the page works on: a name the page gives becomes a
// path only when it stays inside the folder (no "..", no slash, no link
// out), and the folder's listing.
#pragma once

#include <string>
#include <vector>

struct CRemoteEntry {
    std::string strName; // the file's name in the folder
    long long nBytes = 0;
};

class CRemoteStore {
public:
    explicit CRemoteStore(std::string dir);
    // Creates the folder (mode 0700) when missing; false with why.
    bool Prepare(std::string& error);
    const std::string& Dir() const { return m_strDir; }

    // The path of the remote named; a name without a remote extension
    // (.json, .ir, .lircd.conf, .conf) is taken as NAME.json. False with
    // why for a name that could leave the folder or is no regular file.
    bool Resolve(const std::string& name, std::string& path, std::string& error) const;
    // The same, and the file must be there.
    bool ResolveExisting(const std::string& name, std::string& path, std::string& error) const;
    // The name Resolve stores the remote under (NAME.json for NAME).
    static std::string FileName(const std::string& name);
    // Regular files of a remote extension, by name.
    std::vector<CRemoteEntry> List() const;

private:
    std::string m_strDir;
};
