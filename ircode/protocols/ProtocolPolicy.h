// A protocol's match policy from the database's tolerances in its facts.
// The database takes a duration within its absolute OR its relative
// tolerance; the matchers add the two, so the facts are mapped, not copied.
#pragma once

#include "ircode/protocols/IrpMatchPolicy.h"
#include "ircode/protocols/ProtocolMeta.h"

// The shipped policy with the relative part widened where the protocol's
// facts give more. Never narrower than ours, which the learner's quantising
// and grouping need (a 4 % band, as the database gives Kaseikyo and XMP, is
// less than one sample at the slow rate). The absolute part stays ours: the
// database's stands alone where ours is added to the relative part, so
// 0.2 * us + 150 is already 300 from 750 us up, and below that a wider band
// lets a bi-phase half pass for a whole (RC6's 300 us made 351 of 400
// jittered frames fit nothing, against 17).
CIrpMatchPolicy MatchPolicyOf(const CProtocolMeta& meta);
