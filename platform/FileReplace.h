// Writing a whole file so that a reader, or a crash, sees the old file or the
// new one and never part of either: a temporary file beside it, flushed, then
// renamed into place. Used by the profile and by hosts that save results.
#pragma once

#include <string>
#include <sys/types.h>

#include "platform/Export.h"

namespace FileReplace {

// Writes all of text to fd, retrying short writes and EINTR; false on failure
// (errno tells why).
IRPLATFORM_API bool WriteAll(int fd, const std::string& text);

// Replaces path with text, the new file having mode; missing folders are
// created. Returns 0, or the errno of the failure (the old file is kept).
IRPLATFORM_API int Replace(const std::string& path, const std::string& text, mode_t mode);

} // namespace FileReplace
