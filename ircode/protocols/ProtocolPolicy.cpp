// Mapping a protocol's '@relative-tolerance' onto the match policy.
#include "ircode/protocols/ProtocolPolicy.h"

#include <algorithm>

CIrpMatchPolicy MatchPolicyOf(const CProtocolMeta& meta)
{
    CIrpMatchPolicy policy;
    if (meta.relativeTolerance) policy.dRelative = std::max(policy.dRelative, *meta.relativeTolerance);
    return policy;
}
