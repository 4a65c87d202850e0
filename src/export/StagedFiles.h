#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace morvex {

// What lies at a path, without following a symbolic link there.
enum class DestinationKind { Missing, RegularFile, SymbolicLink, Directory, CharacterDevice, BlockDevice, Fifo, Socket, Other };

DestinationKind destinationKind(const QString& path);
// "a directory", "a FIFO (named pipe)", ...; for messages.
const char* describeDestination(DestinationKind kind);

// Throws ExportError naming `path` unless a new file may take its place: nothing is there, or,
// with `overwrite`, a regular file or a symbolic link (the link is replaced, never its target).
// A directory, device, FIFO or socket is never replaced.
void checkReplaceable(const QString& path, bool overwrite);

// A set of files that appear together or not at all. Each is written under a hidden temporary
// directory beside its destination, and commit() renames them into place, the first-staged
// last; until then, and if anything fails, the destinations are untouched and the temporary
// directory is removed. All destinations must share one directory.
//
// The temporary directory is named ".morvex-export-<pid>-XXXXXX"; one left by a process that
// no longer runs (killed outright) is removed by the next StagedFiles in that directory.
class StagedFiles {
public:
    // Throws ExportError when the directory is missing, not a directory or not writable.
    // `overwrite` says whether commit() may replace existing files (see checkReplaceable).
    explicit StagedFiles(const QString& directory, bool overwrite = true);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // The temporary path that becomes `destination` on commit, named `stagedName` (by default
    // the destination's own name). The caller writes it, or lets a library write it; commit()
    // checks that it exists.
    QString stage(const QString& destination, const QString& stagedName = {});
    // Stages `destination` with these bytes. Throws ExportError if the write fails.
    void write(const QString& destination, const QByteArray& bytes);
    // Stages `destination` with the bytes `produce` hands its sink, piece by piece, so that a
    // large file is never whole in memory. Throws ExportError if a write fails.
    using ByteSink = std::function<void(const char* bytes, qsizetype size)>;
    void write(const QString& destination, const std::function<void(const ByteSink& sink)>& produce);

    // Flushes the staged files to disk, then, holding an exclusive lock on ".<name>.lock" beside
    // the first-staged destination (so that another process committing the same files waits),
    // checks every destination again and renames the files into place. If a rename fails, the
    // files already placed are taken back: a destination this commit created is removed and one
    // it replaced gets its old file back, so the set stays as it was. Throws ExportError naming
    // the file and the cause.
    void commit();

    // Called before each rename into place with the destination; for tests that make a rename
    // fail part-way. Throwing from it fails the commit there.
    std::function<void(const QString& destination)> beforeRename;

private:
    struct Entry {
        QString destination;
        QString staged;
    };

    void placeAll();

    QString m_directory;
    bool m_overwrite = true;
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::vector<Entry> m_entries;
    bool m_committed = false;
};

// Removes the staging directories and commit locks of every StagedFiles in this process and lets
// no later commit begin. A commit under way is waited for, so its files are replaced together or
// not at all. For a program that is about to end on a signal; not async-signal-safe, so call it
// from a thread that waits for the signal (sigwait), not from a handler.
void abandonAllStagedFiles();

}  // namespace morvex
