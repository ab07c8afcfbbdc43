// The host application's profile: an INI file of sections and keys. Reading
// never fails (a missing file, section or key, or a value that is not a whole
// number, gives the caller's default). Writing keeps every other line as it
// was and replaces the file atomically (temporary file, flush, rename).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Export.h"
#include "platform/String.h"

namespace Profile {

// The file: the host's choice (SetPath), else $IRLEARNER_PROFILE, else
// $XDG_CONFIG_HOME/irlearner/irlearner.ini (~/.config/... without it).
IRPLATFORM_API void SetPath(const std::string& path); // empty: back to the default
IRPLATFORM_API std::string GetPath();

IRPLATFORM_API int GetInt(const char* section, const char* key, int defaultValue);
IRPLATFORM_API CString GetString(const char* section, const char* key, const char* defaultValue);

// Writes all values in one replacement of the file: either every value is
// stored or the file is left as it was. Returns 0, or the errno of the failure.
IRPLATFORM_API int WriteInts(const char* section, const std::vector<std::pair<std::string, int>>& values);
IRPLATFORM_API int WriteInt(const char* section, const char* key, int value);
IRPLATFORM_API int WriteString(const char* section, const char* key, const char* value);

// The errno of the last write (0 after a write that succeeded).
IRPLATFORM_API int LastWriteError();

// The text of an INI file with the values set; the rest of the text kept.
// Exposed for tests and the fuzzer.
IRPLATFORM_API std::string ApplyValues(const std::string& text, const std::string& section,
                                       const std::vector<std::pair<std::string, std::string>>& values);
// The value of a key in INI text, if present.
IRPLATFORM_API bool FindValue(const std::string& text, const std::string& section, const std::string& key,
                              std::string& value);
// A whole decimal number, optionally signed, surrounded by blanks at most.
IRPLATFORM_API bool ParseInt(const std::string& text, int& value);

} // namespace Profile
