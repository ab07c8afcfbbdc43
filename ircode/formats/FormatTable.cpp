// The one table of formats, and the choice of a reader by content.
#include "ircode/formats/Format.h"

#include <algorithm>

#include "ircode/formats/FormatRows.h"

namespace ircode {

namespace {

// Each row is defined beside its reader and writer; the order is the order
// of the --help list.
const CFormatRow* const kRows[] = {
    &kJsonRow,   &kProntoRow,   &kFlipperRow, &kLircRow,    &kBroadlinkRow, &kBroadlinkHexRow,
    &kSendirRow, &kIrremoteRow, &kEsphomeRow, &kTasmotaRow, &kMode2Row,     &kDurationsRow,
};

// The row's extension that path ends with, empty when none does.
std::string_view MatchedExtension(const CFormatRow& row, std::string_view path)
{
    std::string_view list = row.pszExtensions, best;
    while (!list.empty()) {
        const size_t end = std::min(list.find(' '), list.size());
        const std::string_view ext = list.substr(0, end);
        if (ext.size() > best.size() && path.size() > ext.size() && path.substr(path.size() - ext.size()) == ext)
            best = ext;
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return best;
}

} // namespace

std::span<const CFormatRow* const> FormatTable() { return kRows; }

const CFormatRow* FindFormat(std::string_view name)
{
    for (const CFormatRow* row : kRows)
        if (name == row->pszName) return row;
    return nullptr;
}

const CFormatRow* FormatOfPath(std::string_view path)
{
    const CFormatRow* best = nullptr;
    size_t bestLength = 0;
    for (const CFormatRow* row : kRows) {
        // The longest extension wins: ".lircd.conf" before ".conf".
        if (MatchedExtension(*row, path).size() > bestLength) {
            best = row;
            bestLength = MatchedExtension(*row, path).size();
        }
    }
    return best;
}

namespace {

// A file saved by a Windows editor may begin with a UTF-8 byte order mark;
// it is no part of the content.
std::string_view WithoutByteOrderMark(std::string_view text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return text.substr(0, kMark.size()) == kMark ? text.substr(kMark.size()) : text;
}

} // namespace

bool ReadFormat(const CFormatRow& row, std::string_view text, CRemote& remote, std::string& error)
{
    text = WithoutByteOrderMark(text);
    if (text.size() > kMaxFormatBytes) {
        error = "the input is larger than " + std::to_string(kMaxFormatBytes >> 20) + " MiB";
        return false;
    }
    remote = CRemote{};
    if (!row.pfnRead(text, remote, error)) return false;
    if (remote.keys.size() > kMaxKeys) {
        error = "more than " + std::to_string(kMaxKeys) + " keys";
        return false;
    }
    return true;
}

bool ReadAnyFormat(std::string_view text, std::string_view pathHint, CRemote& remote, CReadChoice& choice,
                   std::string& error)
{
    struct CCandidate {
        const CFormatRow* pRow;
        int nScore;
        std::string strWhy;
    };
    text = WithoutByteOrderMark(text);
    std::vector<CCandidate> candidates;
    for (const CFormatRow* row : kRows) {
        std::string why;
        const int sure = row->pfnSniff(text, why);
        if (sure <= 0) continue;
        // The content decides; the extension only orders rows equally sure.
        const std::string_view extension = MatchedExtension(*row, pathHint);
        const bool named = !extension.empty();
        if (named) why += "; the name ends in " + std::string(extension);
        candidates.push_back({row, sure * 2 + (named ? 1 : 0), why});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CCandidate& a, const CCandidate& b) { return a.nScore > b.nScore; });
    choice = CReadChoice{};
    for (const CCandidate& candidate : candidates) {
        std::string refusal;
        if (ReadFormat(*candidate.pRow, text, remote, refusal)) {
            choice.pFormat = candidate.pRow;
            choice.strWhy = candidate.strWhy;
            return true;
        }
        choice.refusals.push_back(std::string(candidate.pRow->pszName) + " (" + candidate.strWhy + "): " + refusal);
    }
    remote = CRemote{};
    if (choice.refusals.empty()) {
        // Nothing looks like its format: the reason is given by the reader
        // the name suggests, else by Pronto's, the form of a bare code.
        const CFormatRow* guess = FormatOfPath(pathHint);
        if (!guess) guess = FindFormat("pronto");
        std::string refusal;
        ReadFormat(*guess, text, remote, refusal);
        remote = CRemote{};
        error = "no known format recognises this content (as " + std::string(guess->pszName) + ": " + refusal + ")";
    } else {
        error = "no format could read it";
        for (const std::string& refusal : choice.refusals) error += "; " + refusal;
    }
    return false;
}

} // namespace ircode
