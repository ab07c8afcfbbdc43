/*
 * Cuts a text into named blocks and turns each one that has content into a key of a remote.
 * ReadNamedBlocks splits first, then hands the blocks in order to the caller's reader and stops at
 * the first refusal; ReadNamedLines wraps a line reader as such a block reader. Block bodies are
 * views, so the text must outlive them.
 */
#include "ircode/formats/NamedBlocks.h"

#include <vector>

namespace ircode {

bool ReadNamedBlocks(std::string_view text, std::string_view mark, const CReadBlock& read, CRemote& remote,
                     std::string& error)
{
    remote.strName = kDefaultRemoteName;
    std::vector<CTextBlock> blocks;
    if (!SplitNamedBlocks(text, mark, blocks, error)) return false;
    for (const CTextBlock& block : blocks) {
        CRemoteKey key;
        key.named.strName = block.strName;
        if (!read(block, key, error)) {
            // A reader that already named a line, as the one in ReadNamedLines does, keeps its
            // more exact number.
            if (error.rfind("line ", 0) != 0) error = "line " + std::to_string(block.nFirstLine) + ": " + error;
            return false;
        }
        // Keys are appended as they are read, so after a refusal remote still holds the earlier
        // ones.
        remote.keys.push_back(std::move(key));
    }
    if (remote.keys.empty()) error = "no code";
    return !remote.keys.empty();
}

bool ReadNamedLines(std::string_view text, const CReadLine& read, CRemote& remote, std::string& error)
{
    const CReadBlock one = [&](const CTextBlock& block, CRemoteKey& key, std::string& why) {
        int lines = 0;
        return ForEachLine(block, [&](std::string_view line, int number) {
            if (++lines == 1 && read(line, key, why)) return true;
            if (lines > 1) why = "one code per name";
            why = "line " + std::to_string(number) + ": " + why;
            return false;
        });
    };
    return ReadNamedBlocks(text, "#", one, remote, error);
}

bool SplitNamedBlocks(std::string_view text, std::string_view mark, std::vector<CTextBlock>& blocks, std::string& error)
{
    blocks.clear();
    CLineCursor cursor(text);
    CTextBlock current{"code", text.substr(0, 0), 1};
    size_t start = 0;
    auto close = [&](size_t end) {
        current.body = text.substr(start, end - start);
        // A blank body is dropped without error: a name line with nothing under it gives no key.
        if (TrimBlanks(current.body).find_first_not_of(" \t\r\n") != std::string_view::npos) blocks.push_back(current);
    };
    while (cursor.Next()) {
        const std::string_view line = cursor.Trimmed();
        if (!StartsWith(line, mark)) continue;
        // Must run before strName changes, as the body ending here belongs to the previous name.
        close(cursor.Start());
        current.strName = std::string(TrimBlanks(line.substr(mark.size())));
        if (current.strName.empty() || current.strName.size() > 256) {
            error = cursor.At() + "a code's name must be 1 to 256 characters";
            return false;
        }
        if (blocks.size() >= 100000) {
            error = cursor.At() + "more than 100000 codes";
            return false;
        }
        current.nFirstLine = cursor.Number() + 1;
        start = cursor.End();
    }
    close(text.size());
    return true;
}

} // namespace ircode
