// The command's own check of a firmware file before anything is sent: the
// library's check answers only "failed" (status 114), this one names the
// cause and the first line that has it.
#pragma once

#include <string>

// False with the cause: an empty file, no S-records, LF line ends where the
// learner needs CR LF, a line that is no S-record or whose checksum is wrong,
// no S9 end record.
bool CheckFirmwareText(const std::string& text, std::string& error);
