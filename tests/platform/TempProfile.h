// Temporary directories and a temporary application profile for tests: the
// profile path points into a fresh directory for the object's lifetime, and
// everything in it is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Profile.h"

class CTempDir {
public:
    CTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "irlearner-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_strPath = pattern;
        EXPECT_FALSE(m_strPath.empty()) << "mkdtemp failed";
    }
    ~CTempDir()
    {
        std::error_code ignored;
        if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The profile at <temp dir>/<relative> (not created until something writes it).
class CTempProfile {
public:
    explicit CTempProfile(const std::string& relative = "irlearner.ini")
        : m_strPath(m_dir.File(relative)), m_strPrevious(Depth()++ ? Profile::GetPath() : std::string())
    {
        Profile::SetPath(m_strPath);
    }
    // Back to the enclosing temporary profile, or to the default.
    ~CTempProfile()
    {
        Profile::SetPath(m_strPrevious);
        --Depth();
    }
    CTempProfile(const CTempProfile&) = delete;
    CTempProfile& operator=(const CTempProfile&) = delete;

    const std::string& Path() const { return m_strPath; }
    const CTempDir& Dir() const { return m_dir; }
    void Write(const std::string& text) const { WriteText(m_strPath, text); }
    std::string Read() const { return ReadText(m_strPath); }

private:
    static int& Depth()
    {
        static int depth = 0;
        return depth;
    }
    CTempDir m_dir;
    std::string m_strPath;
    std::string m_strPrevious;
};
