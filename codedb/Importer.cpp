// The import: the walk, the change check, the keyed signals written one
// batch of whole files per transaction, and what vanished removed last.
#include "codedb/Importer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "codedb/Collections.h"
#include "ircode/formats/Format.h"

namespace fs = std::filesystem;

namespace {

// Brings a folder tree, or one file of it, into the database through one CImportRun, made for a
// single call of ImportTree. Run opens the first transaction, prepares the statements and loads
// the collection's known files into m_files. It then hands each code file to ImportFile, which
// compares it with its entry there, parses it if it changed and passes the codes to WriteFile. A
// problem with one file is reported and the walk goes on, while a database error ends the run and
// rolls back the open batch. Entries still not marked seen after a full walk are removed.
struct CSeenFile {
    // An id of 0 means the file has no row yet. ImportFile, WriteFile and the removal at the end
    // of Run all test for it.
    long long nId = 0, nSize = -1, nMtime = -1;
    // False where the stored hash is NULL. Such a file is read again even if its size and time
    // still match.
    bool bHasHash = false;
    std::uint64_t nHash = 0;
    // Set by ImportFile before it opens the file, so a file that is there but can't be read keeps
    // its rows.
    bool bSeen = false;
};

// Owns the descriptor and closes it on every way out of ImportFile. A copy would close it a second
// time, so it is passed by reference.
struct COpenedFile {
    long long nSize = 0, nMtime = 0;
    int nFd = -1;
    ~COpenedFile()
    {
        if (nFd >= 0) ::close(nFd);
    }
};

// Opens a regular file without following a link at its last step (a link
// was resolved and checked before), and takes its size and change time.
bool OpenRegular(const fs::path& path, COpenedFile& file, std::string& error)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type check
    // below then turns it away.
    file.nFd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat info = {};
    // The descriptor is examined, not the path, so type, size and time belong to the very file
    // that is read afterwards.
    if (file.nFd < 0 || ::fstat(file.nFd, &info) != 0) return error = std::strerror(errno), false;
    if (!S_ISREG(info.st_mode)) return error = "not a regular file", false;
    file.nSize = static_cast<long long>(info.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005. A second write within
    // the same second can thus still show as a change.
    file.nMtime = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return true;
}

// Reads up to the size taken at the open. A file that has shrunk since gives a shorter text, and
// what was appended since is left out. The buffer is allocated at full size at once, so the caller
// checks the size limit first.
bool ReadAll(const COpenedFile& file, std::string& text, std::string& error)
{
    text.resize(static_cast<size_t>(file.nSize));
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(file.nFd, text.data() + done, text.size() - done);
        // A signal broke the read before any byte came; it is tried again from the same place.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error = std::strerror(errno), false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    return true;
}

// The folders above a file, outermost first: "a/b/c.ir" gives "a" and "b", and a file at the root
// gives none. WriteFile picks brand and device type from them by position.
std::vector<std::string> FoldersOf(const fs::path& relative)
{
    std::vector<std::string> folders;
    for (const fs::path& part : relative.parent_path()) folders.push_back(part.string());
    return folders;
}

// The file name without its extension, used when the file itself names no model. The longer
// ".lircd.conf" is tried before ".conf", so "x.lircd.conf" gives "x" and not "x.lircd". A name
// that is nothing but an extension, such as ".ir", is kept whole.
std::string ModelOf(const fs::path& relative)
{
    std::string name = relative.filename().string();
    for (const char* extension : {".lircd.conf", ".ir", ".csv", ".conf"})
        if (name.size() > std::strlen(extension) && name.ends_with(extension))
            return name.substr(0, name.size() - std::strlen(extension));
    return name;
}

// Compares whole path components, so "/data/ab" is not inside "/data/a" as it would be by string
// prefix. The root counts as inside itself. Both paths must be canonical, since ".." is not
// resolved here.
bool Inside(const fs::path& root, const fs::path& target)
{
    const auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return r == root.end();
}

class CImportRun {
public:
    // Options, message and report are kept as references and must outlive the run.
    CImportRun(CCodeDatabase& db, const ircode::CProtocolSet& protocols, const CImportOptions& options,
               const CImportMessage& message, CImportReport& report)
        : m_sql(db.Sql()), m_maker(protocols), m_options(options), m_message(message), m_report(report)
    {
    }

    bool Run(const std::string& named, std::string& error);

private:
    bool Prepare(std::string& error);
    bool OpenCollection(const fs::path& root, std::string& error);
    bool ImportFile(const fs::path& shown, const fs::path& relative, const fs::path& source,
                    const CCollectionKind& kind, std::string& error);
    bool WriteFile(CSeenFile& seen, const fs::path& relative, const CCollectionKind& kind, const COpenedFile& file,
                   std::uint64_t hash, const CFileCodes& codes, std::string& error);
    bool CodeId(const std::string& text, long long& id, std::string& error);
    bool RemoveFile(long long id, std::string& error);
    bool CommitBatch(bool again, std::string& error);
    void Say(const fs::path& shown, const std::string& text) const
    {
        if (m_message) m_message(shown.string(), text);
    }

    CSqlite& m_sql;
    CCodeKeyMaker m_maker;
    const CImportOptions& m_options;
    const CImportMessage& m_message;
    CImportReport& m_report;
    long long m_nCollection = 0;
    // Filled by OpenCollection and extended by ImportFile for new paths. ImportFile holds a
    // reference to an entry while it works, which stays valid when the map grows.
    std::unordered_map<std::string, CSeenFile> m_files; // by path in the tree
    // Ids stay valid throughout the walk because rows of code are deleted only after it.
    std::unordered_map<std::string, long long> m_codes; // by text
    // Declared before the statements and so destroyed after them: they are finalized before an
    // uncommitted batch is rolled back.
    std::unique_ptr<CTransaction> m_transaction;
    // Files written since the last commit; unchanged and touched ones are not counted.
    std::size_t m_nInBatch = 0;
    // Set once signals were deleted, as only then may a code be left that no signal uses.
    bool m_bDeleted = false;
    CStatement m_findCode, m_addCode, m_addFile, m_updateFile, m_touchFile, m_addSignal, m_dropSignals, m_dropFile;
};

// Prepares each statement once for the whole run. m_addFile and m_updateFile number their
// parameters alike from ?2 to ?10, so WriteFile binds either in the same way; only ?1 differs, the
// collection for an insert and the file's id for an update.
bool CImportRun::Prepare(std::string& error)
{
    const std::pair<CStatement*, const char*> statements[] = {
        {&m_findCode, "SELECT id FROM code WHERE text = ?"},
        {&m_addCode, "INSERT INTO code(text) VALUES (?)"},
        {&m_addFile, "INSERT INTO file(collection, path, kind, brand, device_type, model, size, mtime, hash, codeset)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"},
        {&m_updateFile, "UPDATE file SET path = ?2, kind = ?3, brand = ?4, device_type = ?5, model = ?6, size = ?7,"
                        " mtime = ?8, hash = ?9, codeset = ?10 WHERE id = ?1"},
        {&m_touchFile, "UPDATE file SET size = ?2, mtime = ?3 WHERE id = ?1"},
        {&m_addSignal, "INSERT INTO signal(file, key, code, raw) VALUES (?, ?, ?, ?)"},
        {&m_dropSignals, "DELETE FROM signal WHERE file = ?"},
        {&m_dropFile, "DELETE FROM file WHERE id = ?"},
    };
    for (const auto& [statement, sql] : statements)
        if (!statement->Prepare(m_sql, sql, error)) return false;
    return true;
}

// Finds the collection by its root path or adds it, then loads what is known of its files. An
// existing collection is renamed only if the options give a name; without one, a name set earlier
// stays instead of going back to the folder's.
bool CImportRun::OpenCollection(const fs::path& root, std::string& error)
{
    const std::string name = m_options.strCollection.empty() ? root.filename().string() : m_options.strCollection;
    CStatement find, add, rename, files;
    if (!find.Prepare(m_sql, "SELECT id, name FROM collection WHERE root = ?", error)) return false;
    find.Bind(1, root.string());
    if (find.Step()) {
        m_nCollection = find.Int(0);
        if (!m_options.strCollection.empty() && find.Text(1) != name) {
            if (!rename.Prepare(m_sql, "UPDATE collection SET name = ? WHERE id = ?", error)) return false;
            rename.Bind(1, name);
            rename.Bind(2, m_nCollection);
            if (!rename.Run(error)) return false;
        }
    } else {
        // Prepare leaves its text in error but a failed Step does not, so an empty error means the
        // message must be fetched from the connection.
        if (find.Failed() || !add.Prepare(m_sql, "INSERT INTO collection(name, root) VALUES (?, ?)", error))
            return error = error.empty() ? m_sql.Message() : error, false;
        add.Bind(1, name);
        add.Bind(2, root.string());
        if (!add.Run(error)) return false;
        m_nCollection = m_sql.LastId();
    }
    if (!files.Prepare(m_sql, "SELECT path, id, size, mtime, hash FROM file WHERE collection = ?", error)) return false;
    files.Bind(1, m_nCollection);
    // The 64-bit hash is stored as a signed integer and cast back here: a hash with all bits set
    // is stored as -1 and compares equal again after the cast.
    while (files.Step())
        m_files[files.Text(0)] = CSeenFile{
            files.Int(1), files.Int(2), files.Int(3), !files.IsNull(4), static_cast<std::uint64_t>(files.Int(4)),
            false};
    return !files.Failed() || (error = m_sql.Message(), false);
}

// Gives the id of a code text, the same for each signal that has this text: from the cache, else
// from the table, else by a new row.
bool CImportRun::CodeId(const std::string& text, long long& id, std::string& error)
{
    if (auto it = m_codes.find(text); it != m_codes.end()) return id = it->second, true;
    m_findCode.Bind(1, text);
    if (m_findCode.Step()) {
        id = m_findCode.Int(0);
    } else {
        m_findCode.Reset();
        m_addCode.Bind(1, text);
        if (!m_addCode.Run(error)) return false;
        id = m_sql.LastId();
    }
    // A statement that has been stepped must be reset before it can be bound again for the next
    // text.
    m_findCode.Reset();
    m_codes.emplace(text, id);
    return true;
}

// Signals go before their file, since their rows refer to it.
bool CImportRun::RemoveFile(long long id, std::string& error)
{
    m_dropSignals.Bind(1, id);
    m_dropFile.Bind(1, id);
    m_bDeleted = true;
    return m_dropSignals.Run(error) && m_dropFile.Run(error);
}

// Replaces all that is stored of one file: old signals out, file row written, new signals in. The
// row comes before the signals because they need its id. It all happens in the open transaction,
// so a failure part way leaves the file as last committed.
bool CImportRun::WriteFile(CSeenFile& seen, const fs::path& relative, const CCollectionKind& kind,
                           const COpenedFile& file, std::uint64_t hash, const CFileCodes& codes, std::string& error)
{
    // The set sorts the texts and drops repeats, so two files with the same codes get the same
    // codeset whatever their order or key names. The views point into codes.signals, which must
    // not change meanwhile.
    std::set<std::string_view> distinct;
    for (const CImportedSignal& signal : codes.signals) distinct.insert(signal.code.strText);
    std::uint64_t codeset = HashBytes("");
    // The newline hashed before each text keeps the boundaries apart: "ab", "c" and "a", "bc" do
    // not feed the same bytes.
    for (std::string_view text : distinct) codeset = HashBytes(text, HashBytes("\n", codeset));

    const bool known = seen.nId != 0;
    if (known) {
        m_dropSignals.Bind(1, seen.nId);
        if (!m_dropSignals.Run(error)) return false;
        m_bDeleted = true;
    }
    CStatement& row = known ? m_updateFile : m_addFile;
    if (known)
        row.Bind(1, seen.nId);
    else
        row.Bind(1, m_nCollection);
    row.Bind(2, relative.string());
    row.Bind(3, kind.pszName);
    const std::vector<std::string> folders = FoldersOf(relative);
    row.Bind(4, FolderAt(folders, kind.nBrandAt));
    row.Bind(5, FolderAt(folders, kind.nTypeAt));
    row.Bind(6, codes.strModel.empty() ? ModelOf(relative) : codes.strModel);
    row.Bind(7, file.nSize);
    row.Bind(8, file.nMtime);
    row.Bind(9, static_cast<long long>(hash));
    row.Bind(10, static_cast<long long>(codeset));
    if (!row.Run(error)) return false;
    // The id must be taken before the next insert, as CodeId and m_addSignal both move LastId on.
    if (!known) seen.nId = m_sql.LastId();
    for (const CImportedSignal& signal : codes.signals) {
        long long code = 0;
        if (!CodeId(signal.code.strText, code, error)) return false;
        m_addSignal.Bind(1, seen.nId);
        m_addSignal.Bind(2, signal.strKey);
        m_addSignal.Bind(3, code);
        if (signal.strRaw.empty())
            m_addSignal.BindNull(4);
        else
            m_addSignal.BindBlob(4, signal.strRaw);
        if (!m_addSignal.Run(error)) return false;
        ++m_report.nSignals;
        if (signal.code.IsTiming()) ++m_report.nTiming;
    }
    seen.nSize = file.nSize;
    seen.nMtime = file.nMtime;
    seen.nHash = hash;
    seen.bHasHash = true;
    return true;
}

// Goes from the cheapest check to the dearest: size and time, then the content hash, then parsing.
// Returns false only for a database error; a file that can't be read returns true after it is
// reported. Its row is left as it was, so the next import tries it again.
bool CImportRun::ImportFile(const fs::path& shown, const fs::path& relative, const fs::path& source,
                            const CCollectionKind& kind, std::string& error)
{
    CSeenFile& seen = m_files[relative.string()];
    seen.bSeen = true;
    COpenedFile file;
    std::string why;
    auto fail = [&](const std::string& text) {
        Say(shown, text + ": not read");
        ++m_report.nFailed;
        return true; // the import goes on
    };
    if (!OpenRegular(source, file, why)) return fail(why);
    if (seen.nId != 0 && seen.bHasHash && seen.nSize == file.nSize && seen.nMtime == file.nMtime) {
        ++m_report.nUnchanged;
        return true;
    }
    // Checked before ReadAll allocates the buffer. A file of exactly the limit is still read; the
    // shift by 20 turns bytes into MiB for the message.
    if (static_cast<std::size_t>(file.nSize) > ircode::kMaxFormatBytes)
        return fail(std::to_string(file.nSize) + " bytes, more than the " +
                    std::to_string(ircode::kMaxFormatBytes >> 20) + " MiB a code file may hold");
    std::string text;
    if (!ReadAll(file, text, why)) return fail(why);
    const std::uint64_t hash = HashBytes(text);
    if (seen.nId != 0 && seen.bHasHash && seen.nHash == hash) {
        // Touched, not changed: only what was seen of it is updated.
        m_touchFile.Bind(1, seen.nId);
        m_touchFile.Bind(2, file.nSize);
        m_touchFile.Bind(3, file.nMtime);
        seen.nSize = file.nSize;
        seen.nMtime = file.nMtime;
        ++m_report.nUnchanged;
        return m_touchFile.Run(error);
    }
    if (text.find('\0') != std::string::npos)
        return fail("a binary file, not a " + std::string(kind.pszName) + " file");
    CFileCodes codes;
    if (!kind.pfnRead(text, m_maker, codes, why)) return fail("not a " + std::string(kind.pszName) + " file: " + why);
    for (const std::string& issue : codes.issues) Say(shown, issue + " (skipped)");
    m_report.nIssues += static_cast<long long>(codes.issues.size());
    // Must come before WriteFile, which gives a new file its id; after it, each added file would
    // count as changed.
    ++(seen.nId != 0 ? m_report.nChanged : m_report.nAdded);
    if (!WriteFile(seen, relative, kind, file, hash, codes, error)) return false;
    // With 256 files per commit, the 256th written file makes the count reach the limit, commits
    // and opens the next batch.
    return ++m_nInBatch < m_options.nFilesPerCommit || CommitBatch(true, error);
}

// Commits the open batch, if there is one, and with again set starts another. Run's first call
// finds none and only begins. When Commit fails, the transaction is kept and rolls back as the run
// is destroyed.
bool CImportRun::CommitBatch(bool again, std::string& error)
{
    if (m_transaction && !m_transaction->Commit(error)) return false;
    m_transaction.reset();
    m_nInBatch = 0;
    if (!again) return true;
    m_transaction = std::make_unique<CTransaction>(m_sql);
    return m_transaction->Began(error);
}

bool CImportRun::Run(const std::string& named, std::string& error)
{
    std::error_code ec;
    // Canonical, so that one folder gives the same root, and with it the same collection, however
    // it is named, and so that Inside can compare link targets with it.
    const fs::path start = fs::canonical(named, ec);
    if (ec) return error = named + ": " + ec.message(), false;
    const bool single = fs::is_regular_file(start, ec);
    const fs::path root = single ? start.parent_path() : start;
    if (!single && !fs::is_directory(root, ec)) return error = named + ": neither a folder nor a file", false;
    // The transaction comes first, so that a new or renamed collection is written within the first
    // batch.
    if (!CommitBatch(true, error) || !Prepare(error) || !OpenCollection(root, error)) return false;

    std::vector<fs::path> entries;
    if (single) {
        entries.push_back(start);
    } else {
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        if (ec) return error = named + ": " + ec.message(), false;
        // The iterator promises no order; sorting makes the order of work and messages the same
        // each time.
        std::sort(entries.begin(), entries.end());
    }
    const fs::path shownRoot = single ? fs::path(named).parent_path() : fs::path(named);
    for (const fs::path& entry : entries) {
        // Stopping leaves the loop, not the method: the files written so far are still committed
        // below, but nothing is removed, because files not reached yet would look vanished.
        if (m_options.stopRequested && m_options.stopRequested()) {
            m_report.bStopped = true;
            break;
        }
        const fs::path relative = entry.lexically_relative(root);
        const fs::path shown = single ? fs::path(named) : shownRoot / relative;
        fs::path source = entry;
        // Looks at the entry itself, not at what a link points to. Folders end in the last branch,
        // as their contents have entries of their own.
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (fs::is_symlink(status)) {
            // A link is read only where it leads inside the tree.
            source = fs::canonical(entry, ec);
            if (ec) {
                Say(shown, "a link that leads nowhere: not read");
                continue;
            }
            if (!Inside(root, source)) {
                Say(shown, "a link out of the tree (to " + source.string() + "): not read");
                ++m_report.nFailed;
                continue;
            }
            if (fs::is_directory(source, ec)) continue; // the walk reaches what it holds
        } else if (!fs::is_regular_file(status)) {
            continue;
        }
        // Judged by the name in the tree, even when a link leads to a file of another name.
        // Entries passed over before ImportFile stay unseen, so a row they had from an earlier
        // import is removed.
        const CCollectionKind* kind = KindOfFile(entry.filename().string());
        if (!kind) {
            ++m_report.nIgnored;
            continue;
        }
        if (!ImportFile(shown, relative, source, *kind, error)) return false;
    }
    if (!m_report.bStopped) {
        // What the tree no longer holds leaves the database; a file named on
        // its own says nothing of its neighbours.
        for (const auto& [path, seen] : m_files)
            if (!seen.bSeen && seen.nId != 0 && !single) {
                if (!RemoveFile(seen.nId, error)) return false;
                ++m_report.nRemoved;
            }
    }
    // Runs in the last transaction, after rewrites and removals. Codes are shared between files,
    // so they can't be deleted along with one file's signals.
    if (m_bDeleted && !m_sql.Exec("DELETE FROM code WHERE id NOT IN (SELECT code FROM signal)", error)) return false;
    return CommitBatch(false, error);
}

} // namespace

bool ImportTree(CCodeDatabase& db, const ircode::CProtocolSet& protocols, const std::string& path,
                const CImportOptions& options, const CImportMessage& message, CImportReport& report, std::string& error)
{
    CImportRun run(db, protocols, options, message, report);
    return run.Run(path, error);
}
