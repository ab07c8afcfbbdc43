// The kinds of code collection an import reads, one row each: which files
// of a tree belong to it, where its layout keeps the brand and device type,
// and how one file becomes keyed signals. Flipper-IRDB's .ir files, LIRC's
// lircd.conf files and the irdb collection's CSV files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codedb/CodeKey.h"

struct CImportedSignal {
    std::string strKey;
    CCodeKey code;
    std::string strRaw; // packed durations where the code key does not say it all
};

struct CFileCodes {
    std::string strModel; // the remote's own name where the file has one
    std::vector<CImportedSignal> signals;
    std::vector<std::string> issues; // "line 7: ..." for parts skipped, the rest kept
};

inline constexpr int kNoFolder = 1000;

struct CCollectionKind {
    const char* pszName;
    bool (*pfnTakes)(std::string_view fileName);
    // The folders in the tree that name the brand and the device type:
    // from the top (0: the first folder below the tree's own), or from the
    // file up (-1: the file's own folder); kNoFolder: the layout does not say.
    int nBrandAt, nTypeAt;
    // False (with "line N: ..." where the reader knows it) when nothing of
    // the file can be read.
    bool (*pfnRead)(std::string_view text, CCodeKeyMaker& maker, CFileCodes& codes, std::string& error);
};

std::span<const CCollectionKind> CollectionKinds();
// The folder of the file's place in the tree at that position ("" where
// there is none); a leading _Converted_ folder (Flipper-IRDB's converted
// part) does not count.
std::string FolderAt(const std::vector<std::string>& folders, int at);

// The kind whose files have this name, null for files no kind reads.
const CCollectionKind* KindOfFile(std::string_view fileName);

// The irdb layout: functionname,protocol,device,subdevice,function.
bool ReadIrdbCsv(std::string_view text, CCodeKeyMaker& maker, CFileCodes& codes, std::string& error);
