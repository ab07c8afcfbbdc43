// The real captures of ../shared/corpus/raw-signals.tsv as the device model
// takes them (carrier, duty cycle, microseconds), in the two forms the
// corpus test holds them to the remote: as recorded, and as one frame
// repeated three times.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/Signal.h"

struct CCorpusCapture {
    std::string strId;
    int nFrequencyHz = 0;
    double dDutyCycle = 0.33;
    std::vector<int> durationsUs; // mark, space, ...
};

inline std::string CorpusDirectory() { return IRLEARNER_SOURCE_DIR "/../shared/corpus"; }

// The rows of the file; empty when it is not there.
inline std::vector<CCorpusCapture> ReadCorpus(const std::string& path)
{
    std::vector<CCorpusCapture> captures;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        if (fields.size() < 5) continue;
        CCorpusCapture capture;
        capture.strId = fields[0];
        capture.nFrequencyHz = std::stoi(fields[2]);
        capture.dDutyCycle = std::stod(fields[3]);
        std::stringstream durations(fields[4]);
        for (int us; durations >> us;) capture.durationsUs.push_back(us);
        captures.push_back(std::move(capture));
    }
    return captures;
}

// The gap after one copy of the frame: the capture's own trailing space, or
// for a capture that ends with a mark its longest space but at least 20 ms,
// so that the copies stand apart as a remote's frames do.
inline int FrameGapUs(const CCorpusCapture& capture)
{
    const std::vector<int>& d = capture.durationsUs;
    if (d.size() % 2 == 0) return d.back();
    int longest = 0;
    for (std::size_t i = 1; i < d.size(); i += 2) longest = std::max(longest, d[i]);
    return std::max(longest, 20000);
}

// One frame of the repeated form: the capture with its gap.
inline std::vector<int> OneFrame(const CCorpusCapture& capture)
{
    std::vector<int> frame = capture.durationsUs;
    if (frame.size() % 2 != 0) frame.push_back(FrameGapUs(capture));
    return frame;
}

inline CIrSignal HeldKey(const CCorpusCapture& capture, bool repeated)
{
    CIrSignal signal;
    signal.strName = capture.strId;
    signal.nCarrierHz = capture.nFrequencyHz;
    signal.dDutyCycle = capture.dDutyCycle;
    if (!repeated) {
        signal.durationsUs = capture.durationsUs;
    } else {
        const std::vector<int> frame = OneFrame(capture);
        for (int copy = 0; copy < 3; ++copy) signal.durationsUs.insert(signal.durationsUs.end(), frame.begin(), frame.end());
    }
    return signal;
}
