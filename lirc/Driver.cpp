// The plugin's face to lircd, mode2 and irrecord: the `hardwares` table with
// the learner's driver record, its fields in the order of the installed
// lirc/driver.h (API version 3), and the callbacks that hand each call to the
// session. The wire words and limits are in lirc/Wire.h.
#include "lirc/LircApi.h"
#include "lirc/Session.h"

namespace {

int OpenDevice(const char* device) { return CLircSession::Instance().Open(device); }
int InitDevice() { return CLircSession::Instance().Init(); }
int DeinitDevice() { return CLircSession::Instance().Deinit(); }
int CloseDevice() { return CLircSession::Instance().Close(); }
int SendCode(ir_remote* remote, ir_ncode* code) { return CLircSession::Instance().Send(remote, code); }
char* ReceiveCode(ir_remote* remotes) { return CLircSession::Instance().Receive(remotes); }
lirc_t ReadData(lirc_t timeoutUs) { return CLircSession::Instance().ReadData(timeoutUs); }
int Control(unsigned cmd, void* arg) { return CLircSession::Instance().Control(cmd, arg); }

const driver kLearnerDriver = {
    .device = nullptr,
    .fd = -1,
    .features = LIRC_CAN_SEND_PULSE | LIRC_CAN_REC_MODE2,
    .send_mode = LIRC_MODE_PULSE,
    .rec_mode = LIRC_MODE_MODE2,
    .code_length = 0,
    .open_func = OpenDevice,
    .init_func = InitDevice,
    .deinit_func = DeinitDevice,
    .send_func = SendCode,
    .rec_func = ReceiveCode,
    .decode_func = receive_decode,
    .drvctl_func = Control,
    .readdata = ReadData,
    .name = "irlearner",
    .resolution = 26, // one period of a 38 kHz carrier: the learner counts in periods
    .api_version = 3,
    .driver_version = "0.1",
    .info = "Serial infrared learner (type 1 or 2): sends through the "
            "learner's continuous\n"
            "transmission, receives each capture as mode2 data. Options (-A "
            "key:value):\n"
            "frame-byte:0..255, sample-rate:1..3|auto, optimisation:on|off.\n"
            "See docs/lirc.md of irlearner.",
    .close_func = CloseDevice,
    .device_hint = "drvctl",
};

} // namespace

__attribute__((visibility("default"))) const driver* hardwares[] = {&kLearnerDriver, nullptr};
