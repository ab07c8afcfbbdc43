// Replacing a file the user named, as a hostile neighbour may have prepared
// it: where the write lands (a link is followed only to a regular file), the
// temporary file beside it (its mode, its lock, the ones a killed run left),
// and the moment of commit, which an interrupt either precedes or does not undo.
#pragma once

#include <string>
#include <sys/types.h>

// Where a write to a path lands.
struct CWriteTarget {
    enum class EKind { Descriptor, InPlace, Replace } eKind = EKind::Replace;
    std::string strPath; // the file replaced (a link's regular target) or written in place
    int nFd = -1;        // EKind::Descriptor: standard output or error
};

// Resolves path for a write: /dev/stdout and /dev/stderr are the descriptors;
// a device or pipe named as itself is written in place; a regular file or a
// missing one is replaced; a link is followed only to an existing regular
// file. False, with the reason, for anything else.
bool ResolveWriteTarget(const std::string& path, CWriteTarget& target, std::string& error);

// Replaces the regular file at path (or creates it) with text, atomically,
// in its own folder. The file keeps its mode; a new one gets 0666 less the
// umask. Temporaries a killed run left for path are removed first. When an
// interrupt came before the commit and nothing was committed yet in this
// run, nothing is written and ECANCELED is returned; otherwise 0 or errno.
int CommitFile(const std::string& path, const std::string& text);

// Removes the temporaries of our pattern (NAME.XXXXXX) beside path that no
// live writer holds: regular files of ours, whose lock can be taken.
void RemoveStaleTemporaries(const std::string& path);
