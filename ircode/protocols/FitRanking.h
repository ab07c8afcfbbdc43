// The order of a decode's fits, best first: how much of the signal each
// explains, whether its repeat part fits, the protocol file's preferences,
// the bits that had to agree, the timing; and which fits are dropped for
// reading only a part of what the best one explains.
#pragma once

#include <cstddef>
#include <vector>

#include "ircode/protocols/ProtocolEntry.h"
#include "ircode/protocols/Protocols.h"

namespace ircode {

// What a fit is ranked by; the fit itself stays in place while these are
// sorted, so sorting moves no strings or maps.
struct CRankedMatch {
    const CProtocolFit* pFit;              // the protocol's fit, kept in the thread's memo
    const std::vector<long long>* pValues; // its decoded values, by name
    bool bRepeatDecoded;
    size_t nStart;
    size_t nCovered;
    int nChecked;
    double dError;
    size_t nOrder; // the entry's place in the table
};

// Sorts ranked best first and moves the fits to keep to its front; returns
// how many are kept. strengths: the preferences between the fits as they
// came, worked out as asked and kept for the same fits again (the
// caller's, empty for new fits); nullptr: worked out anew.
size_t RankFits(const CProtocolTable& table, std::vector<CRankedMatch>& ranked,
                std::vector<signed char>* strengths = nullptr);

} // namespace ircode
