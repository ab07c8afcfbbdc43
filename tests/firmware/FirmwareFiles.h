// Firmware files for the tests: S-records with their checksums, written into
// a temporary directory that is removed with its files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// One record with a 2-byte address (types 0, 1, 5, 9) and a correct checksum.
inline std::string SRecord(char type, unsigned address, const std::vector<unsigned>& data, const char* end = "\r\n")
{
    const unsigned count = 2 + static_cast<unsigned>(data.size()) + 1;
    unsigned sum = count + (address >> 8) + (address & 0xFF);
    char text[16];
    std::snprintf(text, sizeof text, "S%c%02X%04X", type, count, address & 0xFFFF);
    std::string record = text;
    for (unsigned byte : data) {
        std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
        record += text;
        sum += byte & 0xFF;
    }
    std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
    return record + text + end;
}

inline const std::string kEndRecord = SRecord('9', 0, {});

// A small image: a header, count data records of 16 bytes, the end record.
inline std::string FirmwareImage(int count)
{
    std::string image = SRecord('0', 0, {'H', 'D', 'R'});
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned> data;
        for (unsigned b = 0; b < 16; ++b) data.push_back((static_cast<unsigned>(i) * 16 + b) * 7);
        image += SRecord('1', static_cast<unsigned>(0x1000 + 16 * i), data);
    }
    return image + kEndRecord;
}

class CTempDir {
public:
    CTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "irfirmware-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
        EXPECT_FALSE(m_path.empty());
    }
    ~CTempDir()
    {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = (m_path / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string PathOf(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
