// Runs one program of a side-by-side benchmark (ours or a peer such as
// irsimreceive) once, its standard output to a file, and measures what the
// kernel counted for it: wall time, processor time, largest resident size.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

struct CPeerRun {
    bool bOk = false;
    double dWallS = 0, dCpuS = 0;
    long nMaxRssKb = 0;
    std::vector<std::string> lines; // what it wrote to standard output
};

// cacheDir is the child's working folder and XDG_CACHE_HOME, so that
// irsimreceive's log and the dummy.out it writes stay there.
inline CPeerRun RunPeer(const std::vector<std::string>& argv, const std::string& outPath, const std::string& cacheDir)
{
    CPeerRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::setenv("XDG_CACHE_HOME", cacheDir.c_str(), 1);
        if (::chdir(cacheDir.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
    run.dWallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.dCpuS = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.nMaxRssKb = usage.ru_maxrss;
    run.bOk = WIFEXITED(status) && WEXITSTATUS(status) != 127;
    std::ifstream in(outPath);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}
