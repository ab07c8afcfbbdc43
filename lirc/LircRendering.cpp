#include "lirc/LircRendering.h"

namespace {

// LIRC's carrier and duty when the remote states none.
constexpr int kDefaultCarrierHz = 38000;
constexpr int kDefaultDutyPercent = 50;

// One rendering: the buffer's pulse/space durations (ending with a pulse)
// and the remaining gap lircd computed for it, as the last space.
bool RenderFrame(ir_remote* remote, ir_ncode* code, std::vector<int>& durations, std::string& error)
{
    if (!send_buffer_put(remote, code)) {
        error = "lircd cannot render it for sending";
        return false;
    }
    const lirc_t* data = send_buffer_data();
    const int length = send_buffer_length();
    durations.assign(data, data + length);
    const lirc_t gap = remote->min_remaining_gap;
    if (gap <= 0) {
        error = "the remote has no gap after its signal";
        return false;
    }
    if (durations.size() % 2 == 0)
        durations.back() += static_cast<int>(gap); // ends with a space already
    else
        durations.push_back(static_cast<int>(gap));
    return true;
}

} // namespace

bool RenderKey(ir_remote* remote, ir_ncode* code, CRenderedKey& key, std::string& error)
{
    ircode::CIrSignal& signal = key.signal;
    signal = {};
    signal.nCarrierHz = remote->freq ? static_cast<int>(remote->freq) : kDefaultCarrierHz;
    signal.dDutyCycle = (remote->duty_cycle ? remote->duty_cycle : kDefaultDutyPercent) / 100.0;
    if (!RenderFrame(remote, code, signal.introUs, error)) return false;
    key.nFrameUs = ircode::TotalUs(signal.introUs);

    // lircd renders a repeat while repeat_remote is set; the remote keeps
    // the gaps and counters that lircd reads when this call returns.
    const ir_remote saved = *remote;
    ir_code_node* const savedState = code->transmit_state;
    ir_remote* const savedRepeat = repeat_remote;
    repeat_remote = remote;
    const bool rendered = RenderFrame(remote, code, signal.repeatUs, error);
    repeat_remote = savedRepeat;
    *remote = saved;
    code->transmit_state = savedState;
    if (!rendered) return false;
    key.nRepeatUs = ircode::TotalUs(signal.repeatUs);
    // A key that repeats itself (RC5, raw codes) is its repeat part alone:
    // the same on the air, and half the learner's frame.
    if (signal.introUs == signal.repeatUs) signal.introUs.clear();
    return true;
}
