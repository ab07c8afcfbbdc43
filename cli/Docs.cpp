// The hidden options that print the generated documents: what the build runs
// to write the installed manual page and completion, and what the completion
// runs to list protocol names.
#include <cstdio>

#include "cli/Docs.h"
#include "ircode/protocols/Protocols.h"

bool PrintGeneratedDocument(const std::string& option)
{
    struct CDocumentRow {
        const char* pszOption;
        std::string (*pfnText)();
    };
    static constexpr CDocumentRow kDocuments[] = {
        {"--help-man", ManPage},
        {"--help-completion", BashCompletion},
        {"--help-protocol-names",
         [] {
             std::string names;
             for (const std::string& name : ircode::CProtocolSet::Shipped().Names()) names += name + "\n";
             return names;
         }},
    };
    for (const CDocumentRow& row : kDocuments) {
        if (option != row.pszOption) continue;
        std::fputs(row.pfnText().c_str(), stdout);
        return true;
    }
    return false;
}
