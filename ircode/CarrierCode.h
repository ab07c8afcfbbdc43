// The learner's carrier codes: a carrier period in 0.25 us, measured as
// codes 44 to 254 (90.9 to 15.7 kHz); code 43 stands for no usable carrier,
// its durations counting periods of 43 x 0.25 us.
#pragma once

namespace ircode {

constexpr unsigned kNoCarrierCode = 43;
constexpr unsigned kLowestCarrierCode = 44;
constexpr unsigned kHighestCarrierCode = 254;

} // namespace ircode
