/*
 * Runs this binary as a child process, feeds it input and collects both its outputs within a time
 * limit. RunSelf serves the three pipes from one poll loop, because writing all the input before
 * reading could leave both processes blocked on full pipes. It then reaps the child, and
 * FirstError picks the message out of the result. SetSelfCommand's two variables are read by each
 * run without a lock, so they must be set before runs start.
 */
#include "web/SelfCommand.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// On Linux the link still names this binary in the spawned child until it executes, so it works
// without knowing the installed path.
std::string s_strSelf = "/proc/self/exe";
std::vector<std::string> s_leading;

// Ends still at -1 were never opened, so this also serves when only some of the pipes were made.
void CloseBoth(int fds[2])
{
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) ::close(fds[i]);
}

} // namespace

void SetSelfCommand(const std::string& path, const std::vector<std::string>& leading)
{
    s_strSelf = path;
    s_leading = leading;
}

CSelfRun RunSelf(const std::vector<std::string>& args, const std::string& input, int timeoutMs)
{
    CSelfRun run;
    std::vector<std::string> argv{"irlearner"};
    argv.insert(argv.end(), s_leading.begin(), s_leading.end());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers lead into argv's strings, so argv must stay unchanged until the spawn.
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // Close-on-exec keeps the child from inheriting the pipe ends themselves: holding a copy of
    // in[1], it would never see its input end. The copies dup2 makes on 0, 1 and 2 stay open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        CloseBoth(in), CloseBoth(out), CloseBoth(err);
        run.strErr = "irlearner: cannot make a pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, s_strSelf.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        run.strErr = "irlearner: cannot run itself";
        return run;
    }
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    int toChild = in[1];
    // Closing at once gives the child an immediate end of input; poll skips the -1.
    if (input.empty()) ::close(toChild), toChild = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool outOpen = true, errOpen = true, timedOut = false;
    // Both outputs must reach end of file, which can happen only because the parent closed its own
    // copies of the write ends after the spawn.
    while (outOpen || errOpen) {
        // Counted anew each round, so the limit covers the whole run and not each wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}, {toChild, POLLOUT, 0}};
        if (::poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR) break;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // A hang-up can arrive with data still in the pipe, so it is read until read returns
            // 0.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? run.strOut : run.strErr).append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                (i == 0 ? outOpen : errOpen) = false;
            }
        }
        if (toChild >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // The end is non-blocking: a full pipe takes part of the text and the rest waits for a
            // later round.
            const ssize_t n = ::write(toChild, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                ::close(toChild);
                toChild = -1;
            }
        }
    }
    if (toChild >= 0) ::close(toChild);
    ::close(out[0]), ::close(err[0]);
    // Killed before the wait, which would otherwise last as long as the child does.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1 too; one that exits with 3 gives 3.
    run.nExit = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (timedOut) run.strErr += "irlearner: it ran over its time\n";
    return run;
}

std::string FirstError(const CSelfRun& run)
{
    const std::string prefix = "irlearner: ";
    size_t at = 0;
    while (at < run.strErr.size()) {
        const size_t end = std::min(run.strErr.find('\n', at), run.strErr.size());
        const std::string line = run.strErr.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        at = end + 1;
    }
    // No line had the prefix: the first line stands in, or "failed" when nothing was printed.
    return run.strErr.empty() ? "failed" : run.strErr.substr(0, run.strErr.find('\n'));
}
