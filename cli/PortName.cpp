#include "cli/PortName.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "cli/Cli.h"
#include "cli/Options.h"
#include "platform/SerialPort.h"

namespace {

// Numbers handed out for paths, counted down from the top so that they stay
// clear of the low numbers people give their real ports.
constexpr int kFirstMappedPort = 99;
constexpr long kLastPort = 9999;

bool IsNumber(const std::string& text)
{
    if (text.empty()) return false;
    for (char ch : text)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

} // namespace

int MapPathToPort(const std::string& path)
{
    for (int n = kFirstMappedPort; n >= 1; --n) {
        const std::string name = "IRLEARNER_COM" + std::to_string(n);
        const char* current = std::getenv(name.c_str());
        if (current && *current && path != current) continue;
        if (::setenv(name.c_str(), path.c_str(), 1) != 0) return 0;
        return n;
    }
    return 0;
}

bool ResolvePort(const std::string& portName, int profilePort, CPortChoice& choice, std::string& error)
{
    const std::string howTo = "name the learner's port with --port N (a COM number) or --port PATH (/dev/ttyUSB0), "
                              "or store one with `" +
                              PrefsCommand("set ComPort=N") + "`";
    if (portName.empty()) {
        if (profilePort < 1) {
            error = "no port given and none stored: " + howTo;
            return false;
        }
        choice.nPort = profilePort;
        choice.strPath = SerialPortPath(profilePort);
        return true;
    }
    std::string number = portName;
    if (number.size() > 3 && (number.rfind("COM", 0) == 0 || number.rfind("com", 0) == 0)) number = number.substr(3);
    if (number.size() > 1 && number[0] == '-' && IsNumber(number.substr(1))) {
        error = "port " + portName + " is not a port number (1 or more): " + howTo;
        return false;
    }
    if (IsNumber(number)) {
        long value;
        if (!ParseWhole(number, 1, kLastPort, value)) {
            error = "port " + portName +
                    (number.find_first_not_of('0') == std::string::npos
                         ? " is not a port number (1 or more): "
                         : " is out of range (1 to " + std::to_string(kLastPort) + "): ") +
                    howTo;
            return false;
        }
        choice.nPort = static_cast<int>(value);
        choice.strPath = SerialPortPath(choice.nPort);
        return true;
    }
    // As given first (a path from here), then under /dev (ttyUSB0, pts/2).
    std::string path = portName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && portName[0] != '/') {
        const std::string underDev = "/dev/" + portName;
        if (std::filesystem::exists(underDev, ec))
            path = underDev;
        else
            choice.strTried = portName + ", " + underDev;
    }
    choice.nPort = MapPathToPort(path);
    if (choice.nPort == 0) {
        error = "no free port number for " + path + " (IRLEARNER_COM1 to IRLEARNER_COM99 are all set)";
        return false;
    }
    choice.strPath = path;
    choice.bNamedByPath = true;
    return true;
}

std::string DescribePort(const CPortChoice& choice)
{
    if (choice.bNamedByPath) return choice.strPath;
    return "port " + std::to_string(choice.nPort) + " (" + choice.strPath + ")";
}
