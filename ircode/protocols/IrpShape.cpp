// The split of a protocol into its intro, repeat and ending parts, and
// duration units.
#include "ircode/protocols/IrpShape.h"

namespace ircode {

namespace {

// Looks through nested streams at any depth, but not into the bitspecs' symbols; the first
// variation found ends the search.
bool HoldsVariation(const CIrpStream& stream)
{
    for (const CIrpItem& item : stream.items) {
        if (item.kind == EIrpItem::Variation) return true;
        for (const CIrpStream& inner : item.stream)
            if (HoldsVariation(inner)) return true;
    }
    return false;
}

} // namespace

CIrpShape ShapeOf(const CIrpProtocol& protocol)
{
    CIrpShape shape;
    const CIrpStream& body = protocol.body;
    shape.nBitspec = body.nBitspec;
    shape.pPrefix = &body;
    shape.nPrefixCopies = body.bRepeats ? 1 : body.nMinCopies;
    shape.bVariations = HoldsVariation(body);
    // The whole body repeats, so the prefix stays at zero items and the intro consists of copies
    // of the body: (X)3+ gives nIntroCopies 3, (X)* gives 0.
    if (body.bRepeats) {
        shape.pRepeat = &body;
        shape.nRepeatBitspec = body.nBitspec;
        shape.nIntroCopies = body.nMinCopies;
        shape.bRepeatInEnding = shape.bVariations;
        return shape;
    }
    for (size_t i = 0; i < body.items.size(); ++i) {
        const CIrpItem& item = body.items[i];
        // Only the body's direct items are tested, and the first repeating stream settles the
        // split. A stream with a fixed count, such as (X)2, stays an ordinary item.
        if (item.kind != EIrpItem::Stream || !item.stream[0].bRepeats) continue;
        shape.nPrefixItems = i;
        shape.pRepeat = &item.stream[0];
        // A negative bitspec means the stream names none of its own, so the body's applies.
        shape.nRepeatBitspec = item.stream[0].nBitspec >= 0 ? item.stream[0].nBitspec : body.nBitspec;
        shape.nIntroCopies = item.stream[0].nMinCopies;
        shape.bRepeatInEnding = HoldsVariation(item.stream[0]);
        shape.pEnding = &body;
        shape.nEndingFirst = i + 1;
        shape.nEndingItems = body.items.size() - i - 1;
        shape.nEndingBitspec = body.nBitspec;
        return shape;
    }
    // Nothing repeats: every item belongs to the prefix and pRepeat stays null.
    shape.nPrefixItems = body.items.size();
    return shape;
}

bool ItemDurationUs(const CIrpProtocol& protocol, const CIrpItem& item, const CIrpEnv& env, double& us)
{
    if (item.dConstUs >= 0) {
        us = item.dConstUs;
        return true;
    }
    double value = item.dNumber;
    if (!item.bNumber) {
        long long whole = 0;
        if (!EvaluateIrp(protocol, item.expr, env, whole)) return false;
        value = static_cast<double>(whole);
    }
    switch (item.cUnit) {
    case 'u': us = value; break;
    case 'm': us = value * 1000; break;
    // Counts carrier periods: 342p at 38000 Hz is 342 * 1e6 / 38000 = 9000 us. Without a carrier
    // the result is 0, which avoids dividing by zero.
    case 'p': us = protocol.dFrequencyHz > 0 ? value * 1e6 / protocol.dFrequencyHz : 0; break;
    default: us = value * protocol.dUnitUs; break;
    }
    return us >= 0 && us < 1e9;
}

namespace {

void ResolveStream(const CIrpProtocol& protocol, CIrpStream& stream)
{
    for (CIrpItem& item : stream.items) {
        for (CIrpStream& inner : item.stream) ResolveStream(protocol, inner);
        const bool duration =
            item.kind == EIrpItem::Flash || item.kind == EIrpItem::Gap || item.kind == EIrpItem::Extent;
        double us = 0;
        // Must be cleared before the call below, since ItemDurationUs returns any non-negative
        // dConstUs as it stands and would hand back the old value after a change of unit or
        // frequency. An item left at -1 is evaluated on each call.
        item.dConstUs = -1;
        if (duration && item.bNumber && ItemDurationUs(protocol, item, CIrpEnv{}, us)) item.dConstUs = us;
    }
}

} // namespace

void ResolveConstantDurations(CIrpProtocol& protocol)
{
    ResolveStream(protocol, protocol.body);
    for (CIrpBitspec& bitspec : protocol.bitspecs)
        for (CIrpStream& symbol : bitspec.symbols) ResolveStream(protocol, symbol);
}

} // namespace ircode
