// The rows of the format table, each defined in its format's own file.
#pragma once

#include "ircode/formats/Format.h"

namespace ircode {

extern const CFormatRow kJsonRow;
extern const CFormatRow kProntoRow;
extern const CFormatRow kFlipperRow;
extern const CFormatRow kBroadlinkRow;
extern const CFormatRow kBroadlinkHexRow;
extern const CFormatRow kLircRow;
extern const CFormatRow kSendirRow;
extern const CFormatRow kIrremoteRow;
extern const CFormatRow kEsphomeRow;
extern const CFormatRow kTasmotaRow;
extern const CFormatRow kMode2Row;
extern const CFormatRow kDurationsRow;

} // namespace ircode
