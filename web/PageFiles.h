// The page's files as the build put them into the binary (the generated
// PageFiles.cpp): the installed command serves its page with nothing beside it.
#pragma once

#include <cstddef>
#include <span>

struct CPageFile {
    const char* pszPath; // "/index.html"
    const char* pszType; // its Content-Type
    const unsigned char* pData;
    std::size_t nSize;
};

std::span<const CPageFile> PageFiles();
