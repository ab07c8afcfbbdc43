// db clean: the walk of a tree of .ir files, the report of what would
// change and of duplicate files, and with --write each file replaced
// atomically, never one outside the tree named.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "cli/FileCommit.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "codedb/Clean.h"
#include "ircode/formats/Format.h"

namespace fs = std::filesystem;

namespace {

// Regular .ir files of the tree, sorted; links are reported and left alone,
// since a rewrite through one could land outside the tree.
std::vector<fs::path> IrFiles(const fs::path& root, const std::string& named, bool& failed)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // An unreadable folder is passed over without an error, and a link to a folder is not entered,
    // as the iterator follows none unless told to. Any other error ends the loop through ec.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // The match is exact: "a.IR" is passed over, and so is a file named just ".ir", which has
        // no extension.
        if (path.extension() != ".ir") continue;
        // The link itself is looked at here, not what it points to; a plain status call would
        // report the target and hide the link.
        const fs::file_status status = fs::symlink_status(path, ec);
        if (fs::is_symlink(status)) {
            PrintError((fs::path(named) / path.lexically_relative(root)).string() + ": a link: left alone");
            continue;
        }
        if (fs::is_regular_file(status)) files.push_back(path);
    }
    // The files found before the error are still returned and handled; failed only turns the exit
    // code of the run into a failure.
    if (ec) {
        PrintError(named + ": " + ec.message());
        failed = true;
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Asked again right before the write, since the file may have been replaced since the walk. The
// parent folder is resolved through its links and must begin with all of root's components;
// comparing components rather than text keeps /x/db2 from passing for /x/db. The last component is
// tested with lstat, so a link put in the file's place fails too. The root must already be
// canonical.
bool StillRegularInside(const fs::path& path, const fs::path& root)
{
    struct stat info = {};
    std::error_code ec;
    const fs::path parent = fs::canonical(path.parent_path(), ec);
    const auto [r, p] = std::mismatch(root.begin(), root.end(), parent.begin(), parent.end());
    return !ec && r == root.end() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

int RunDbClean(const CGlobalOptions& global, const COptions& options, const std::vector<std::string>& args)
{
    const std::string named = args[0];
    std::error_code ec;
    // The resolved root is what the walk starts from and what StillRegularInside compares with;
    // messages put the name as typed back in front, so /x/db/tv/a.ir shows as db/tv/a.ir for "db".
    const fs::path root = fs::canonical(named, ec);
    if (ec || !fs::is_directory(root, ec)) {
        PrintError(named + ": not a folder");
        return kExitFailure;
    }
    const bool write = options.Has("write");
    bool failed = false;
    std::map<std::uint64_t, std::vector<std::string>> byCodes;
    long long entries = 0, files = 0, rewritten = 0;
    for (const fs::path& path : IrFiles(root, named, failed)) {
        if (CInterrupt::Requested()) break;
        const std::string shown = (fs::path(named) / path.lexically_relative(root)).string();
        std::string text, error;
        if (!ReadInput(path.string(), ircode::kMaxFormatBytes, text, error)) {
            PrintError(error);
            failed = true;
            continue;
        }
        CCleanResult result;
        if (!CleanIrText(text, CommandProtocols(), result, error)) {
            PrintError(shown + ": " + error);
            failed = true;
            continue;
        }
        // Noted before the next test, so that files with nothing to change are still compared for
        // duplicates.
        if (result.bHasCodes) byCodes[result.nCodeset].push_back(shown);
        if (result.entries.empty()) continue;
        ++files;
        entries += static_cast<long long>(result.entries.size());
        for (const CCleanedEntry& entry : result.entries)
            std::printf("%s: %s: raw, decodes exactly as %s\n", shown.c_str(), entry.strKey.c_str(),
                        entry.strParsed.c_str());
        if (!write) continue;
        if (!StillRegularInside(path, root)) {
            PrintError(shown + ": no longer a file of the tree: left alone");
            failed = true;
            continue;
        }
        // The status is 0 or an errno value. ECANCELED ends the loop without counting as a
        // failure, and the duplicates and totals gathered so far are still printed.
        if (const int status = CommitFile(path.string(), result.strText); status != 0) {
            if (status == ECANCELED) break;
            PrintError(shown + ": " + std::strerror(status));
            failed = true;
            continue;
        }
        ++rewritten;
    }
    for (const auto& [codes, paths] : byCodes) {
        if (paths.size() < 2) continue;
        std::printf("same codes:");
        for (const std::string& path : paths) std::printf(" %s", path.c_str());
        std::printf("\n");
    }
    // Files with 2, 0 and 3 such entries give "5 raw entries in 2 files"; if one of the two could
    // not be replaced, 1 is rewritten.
    PrintNote(global, std::to_string(entries) + " raw entries in " + std::to_string(files) + " files decode exactly" +
                          (write ? "; " + std::to_string(rewritten) + " files rewritten"
                                 : " (--write makes them parsed entries)"));
    return failed ? kExitFailure : kExitOk;
}
