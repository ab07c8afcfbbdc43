// Reading the line formats' files: codes each after a name line ("# power"),
// every block read into a key, with the line of a refusal named.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ircode/Remote.h"
#include "ircode/TextScan.h"

namespace ircode {

// A file of several codes, each after a comment line naming it ("# power");
// text before the first such line is one code named "code".
struct CTextBlock {
    std::string strName;
    std::string_view body;
    int nFirstLine = 1; // the body's first line in the file
};
// False when a name is empty or too long, or there are too many blocks.
bool SplitNamedBlocks(std::string_view text, std::string_view mark, std::vector<CTextBlock>& blocks,
                      std::string& error);
// The body's lines, skipping blanks: the line's text and its number in the file.
template <typename F>
bool ForEachLine(const CTextBlock& block, F&& each)
{
    CLineCursor cursor(block.body);
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (!line.empty() && !each(line, block.nFirstLine + cursor.Number() - 1)) return false;
    }
    return true;
}

using CReadBlock = std::function<bool(const CTextBlock& block, CRemoteKey& key, std::string& error)>;
using CReadLine = std::function<bool(std::string_view line, CRemoteKey& key, std::string& error)>;

// Each block into a key; an error without a line gets the block's first.
bool ReadNamedBlocks(std::string_view text, std::string_view mark, const CReadBlock& read, CRemote& remote,
                     std::string& error);
// The same where each block is one line (after "#" name lines).
bool ReadNamedLines(std::string_view text, const CReadLine& read, CRemote& remote, std::string& error);

} // namespace ircode
