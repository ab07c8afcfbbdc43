#include "ircode/Remote.h"

namespace ircode {

int CRemote::IndexOf(const std::string& name) const
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].Name() == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> CRemote::KeyNames() const
{
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const CRemoteKey& key : keys) names.push_back(key.Name());
    return names;
}

} // namespace ircode
