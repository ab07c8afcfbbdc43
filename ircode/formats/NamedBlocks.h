// Reading the line formats' files: codes each after a name line ("# power"),
// every block read into a key, with the line of a refusal named.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ircode/Remote.h"
#include "ircode/formats/TextScan.h"

using CReadBlock = std::function<bool(const CTextBlock& block, CRemoteKey& key, std::string& error)>;
using CReadLine = std::function<bool(std::string_view line, CRemoteKey& key, std::string& error)>;

// Each block into a key; an error without a line gets the block's first.
bool ReadNamedBlocks(std::string_view text, std::string_view mark, const CReadBlock& read, CRemote& remote,
                     std::string& error);
// The same where each block is one line (after "#" name lines).
bool ReadNamedLines(std::string_view text, const CReadLine& read, CRemote& remote, std::string& error);
