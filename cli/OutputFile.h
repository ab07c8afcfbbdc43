// Where a command's results go: standard output, or a named file written
// whole (a temporary file beside it, renamed into place).
#pragma once

#include <string>

// "" or "-" is standard output. False, with the reason, on failure.
bool WriteResult(const std::string& path, const std::string& text, std::string& error);
// Whether a file can be written at path (its folder exists and is writable),
// checked before the work that produces it.
bool CanWriteFile(const std::string& path, std::string& error);
// Why a text of that size is not written where a remote or code goes: the
// reader would refuse it.
std::string TooLargeToRead(std::size_t bytes);
// Reads a whole file, "-" being standard input, up to maxBytes.
bool ReadInput(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error);

// Both name the same file (after . and .. and links); "" and "-" name none.
bool SameFile(const std::string& a, const std::string& b);
// The name ends in the extension, in any case (".svg").
bool HasExtension(const std::string& path, const std::string& extension);
