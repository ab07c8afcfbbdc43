#include "platform/Resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/DialogTemplate.h"

namespace {
std::mutex g_chainMutex;
std::vector<const ResourceModule*>& Chain()
{
    static std::vector<const ResourceModule*> chain;
    return chain;
}
} // namespace

void JoinResourceChain(const ResourceModule* module)
{
    std::lock_guard<std::mutex> lock(g_chainMutex);
    Chain().push_back(module);
}

void LeaveResourceChain(const ResourceModule* module)
{
    std::lock_guard<std::mutex> lock(g_chainMutex);
    auto& chain = Chain();
    chain.erase(std::remove(chain.begin(), chain.end(), module), chain.end());
}

BOOL LoadResourceString(UINT id, CString& text)
{
    std::lock_guard<std::mutex> lock(g_chainMutex);
    const auto& chain = Chain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (int i = 0; i < (*it)->nStrings; ++i) {
            if ((*it)->pStrings[i].nId == id) {
                text = (*it)->pStrings[i].pszText;
                return TRUE;
            }
        }
    }
    text.Empty();
    return FALSE;
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    std::lock_guard<std::mutex> lock(g_chainMutex);
    const auto& chain = Chain();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (int i = 0; i < (*it)->nDialogs; ++i)
            if ((*it)->ppDialogs[i]->nId == id) return (*it)->ppDialogs[i];
    return nullptr;
}
