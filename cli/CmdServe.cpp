// serve: the local web page for the learner, on the server in web/; this
// row reads the options, prints the page's address and waits for Ctrl-C.
#include <cstdio>
#include <spawn.h>

#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/ServeBackend.h"
#include "cli/core/UserDirs.h"
#include "web/RemoteStore.h"
#include "web/SelfCommand.h"
#include "web/WebServer.h"

extern char** environ;

namespace {

constexpr COptionSpec kOptions[] = {
    {"listen", 0, EArgKind::Word, "ADDR:PORT",
     "the address to listen on (default 127.0.0.1 and a free port);\n"
     "another than loopback lets other machines reach the page"},
    {"remotes", 0, EArgKind::File, "DIR",
     "the folder of remotes the page works on (default\n"
     "$XDG_DATA_HOME/irlearner/remotes)"},
    {"open", 0, EArgKind::None, nullptr, "open the page in the desktop's browser (xdg-open)"},
};

// The desktop's browser on the page; the address goes as one argument,
// never through a shell.
void OpenBrowser(const std::string& address)
{
    std::string program = "xdg-open", url = address;
    char* argv[] = {program.data(), url.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        PrintError("--open: xdg-open did not start; open the address above by hand");
}

int RunServe(const CGlobalOptions& global, const COptions& options)
{
    // decode, encode and the port scan are the command's own, run with this
    // run's profile and protocol files.
    std::vector<std::string> leading;
    if (!global.strProfile.empty()) leading.insert(leading.end(), {"--profile", global.strProfile});
    for (const std::string& file : global.protocolFiles) leading.insert(leading.end(), {"--protocols", file});
    SetSelfCommand("/proc/self/exe", leading);
    CEventHub hub;
    CServeBackend backend(global, hub);
    CWebServer server(backend, hub,
                      options.Has("remotes") ? options.Get("remotes") : UserFile(EUserDir::Data, "remotes"));
    std::string error;
    if (!server.Start(options.Get("listen"), error)) return UsageError("serve", error);
    std::printf("%s\n", server.Address().c_str());
    std::fflush(stdout);
    if (!server.Loopback())
        PrintError("warning: listening on " + options.Get("listen") +
                   ": other machines can reach the page; anyone with the address can use the learner");
    PrintNote(global, "remotes in " + server.RemotesDir() + "; Ctrl-C stops");
    if (options.Has("open")) OpenBrowser(server.Address());
    server.Listen();
    while (!CInterrupt::Requested()) CInterrupt::WaitReadable(-1, -1);
    server.Stop();
    // Ctrl-C and SIGTERM are how serve is meant to end: no cancelled run.
    CInterrupt::Forget();
    PrintNote(global, "stopped; the learner is idle");
    return kExitOk;
}

} // namespace

extern const CCommand g_cmdServe = {
    "serve",
    "a local web page to learn, see, compare, edit and send codes",
    "[--port N|PATH] serve [--listen ADDR:PORT] [--remotes DIR] [--open]",
    "\n"
    "Serves the learner's page on this machine and prints its address, with a\n"
    "fresh token, as the first line on standard output. Only a request with the\n"
    "token (the page keeps it in a cookie) reaches the learner or the remotes,\n"
    "and only from the page's own address. Ctrl-C stops it, the learner idle.\n",
    kOptions,
    EArgKind::None,
    0,
    "The page learns and plots codes, marks their decoded fields, compares two\n"
    "captures, records, edits and sends remotes in --remotes DIR, and imports\n"
    "and exports every format.\n",
    "  irlearner serve --open\n"
    "  irlearner --port /dev/ttyUSB0 serve --remotes ~/remotes\n",
    RunServe,
};
