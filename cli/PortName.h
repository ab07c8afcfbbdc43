// Naming the learner's port: a COM number as the library knows it, or a
// device path, which is given a free port number through $IRLEARNER_COM<n>
// so that it opens through the same serial layer.
#pragma once

#include <string>

struct CPortChoice {
    int nPort = 0;       // the number passed to the library
    std::string strPath; // the device it opens
    bool bNamedByPath = false;
    std::string strTried; // "x, /dev/x": the paths looked for when none exists
};

// portName: "3", "COM3", "/dev/ttyUSB0", "ttyUSB0", "pts/2"; empty takes
// profilePort. A name that is no number is tried as given, then under /dev/.
// False, with a message that says how to name a port, when there is none.
bool ResolvePort(const std::string& portName, int profilePort, CPortChoice& choice, std::string& error);
// A path under a free port number; 0 when every number is taken.
int MapPathToPort(const std::string& path);
// "port 3 (/dev/ttyS2)" or "/dev/pts/7".
std::string DescribePort(const CPortChoice& choice);
