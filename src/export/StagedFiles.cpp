#include "export/StagedFiles.h"

#include "export/ExportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace morvex {
namespace {

const QString kStagingPrefix = QStringLiteral(".morvex-export-");

std::string text(const QString& s)
{
    return s.toStdString();
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

std::string cannotWrite(const QString& path, const std::string& cause)
{
    return "cannot write \"" + text(path) + "\": " + cause;
}

// The process's staging directories and the commit locks it holds, for abandonAllStagedFiles().
// A commit holds the mutex while it renames, so an abandon never cuts a commit in half.
struct Registry {
    std::mutex mutex;
    std::map<const StagedFiles*, QString> staging;
    std::multiset<QString> heldLocks;  // made by this process and not yet removed
    bool abandoned = false;
};

Registry& registry()
{
    static Registry* r = new Registry;  // never destroyed: a signal may come during exit
    return *r;
}

// A staging directory whose process is gone: ".morvex-export-<pid>-XXXXXX" with a pid that no
// process has, owned by this user.
bool isStale(const QString& directory, const QString& name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'), kStagingPrefix.size());
    if (dash < 0)
        return false;
    bool ok = false;
    const long pid = name.mid(kStagingPrefix.size(), dash - kStagingPrefix.size()).toLong(&ok);
    if (!ok || pid <= 0 || pid == static_cast<long>(::getpid()))
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
        return false;
    struct stat st {};
    if (::lstat(native(QDir(directory).filePath(name)).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid();
}

void removeStaleStaging(const QString& directory)
{
    const QStringList names =
        QDir(directory).entryList({kStagingPrefix + QLatin1Char('*')},
                                  QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (isStale(directory, name))
            QDir(QDir(directory).filePath(name)).removeRecursively();
    }
}

// Writes what the kernel holds of a file (or a directory's entries) to the disk.
void syncPath(const QString& path, const QString& named, bool directory)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        throw ExportFileError(cannotWrite(named, std::strerror(errno)));
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a directory; the files themselves are synced by then.
    if (result != 0 && !(directory && (error == EINVAL || error == EROFS)))
        throw ExportFileError(cannotWrite(named, std::strerror(error)));
}

// An exclusive flock on ".<name>.lock" beside the destination, held while a set of files is
// renamed into place and removed after. The file is made while the registry knows of it, so that
// a signal's abandonAllStagedFiles() removes it whenever the program ends. It is checked to be
// the one at the path once locked: an earlier holder may have removed it between our open and
// our lock.
class CommitLock {
public:
    explicit CommitLock(const QString& path) : m_path(path)
    {
        Registry& r = registry();
        for (;;) {
            bool made = false;
            {
                const std::lock_guard guard(r.mutex);
                if (r.abandoned)
                    throw ExportFileError("cannot lock \"" + text(path) + "\": the program is ending");
                // Made here, it is known before it exists; another's is known once we hold it.
                m_fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
                if (m_fd >= 0) {
                    made = true;
                    r.heldLocks.insert(path);
                } else if (errno == EEXIST) {
                    m_fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
                    if (m_fd < 0 && errno == ENOENT)
                        continue;  // removed by its holder since: make it again
                }
                if (m_fd < 0)
                    throw ExportFileError("cannot lock \"" + text(path) + "\": " + std::strerror(errno));
            }
            while (::flock(m_fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    const int error = errno;
                    release(made);
                    throw ExportFileError("cannot lock \"" + text(path) + "\": " + std::strerror(error));
                }
            }
            struct stat held {}, named {};
            if (::fstat(m_fd, &held) == 0 && ::lstat(native(path).constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                if (!made) {
                    const std::lock_guard guard(r.mutex);
                    r.heldLocks.insert(path);
                }
                return;
            }
            release(made);
        }
    }
    ~CommitLock()
    {
        // Removed while still held, so that no one locks a file that is no longer at the path.
        ::unlink(native(m_path).constData());
        release(true);
    }
    CommitLock(const CommitLock&) = delete;
    CommitLock& operator=(const CommitLock&) = delete;

private:
    // Closes the file, and forgets it when it was registered.
    void release(bool registered)
    {
        Registry& r = registry();
        const std::lock_guard guard(r.mutex);
        ::close(m_fd);
        m_fd = -1;
        const auto it = registered ? r.heldLocks.find(m_path) : r.heldLocks.end();
        if (it != r.heldLocks.end())
            r.heldLocks.erase(it);
    }

    QString m_path;
    int m_fd = -1;
};

}  // namespace

DestinationKind destinationKind(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) {
        // A missing directory on the way is reported by whoever opens the directory.
        if (errno == ENOENT || errno == ENOTDIR)
            return DestinationKind::Missing;
        throw ExportFileError(cannotWrite(path, std::strerror(errno)));
    }
    if (S_ISREG(st.st_mode))
        return DestinationKind::RegularFile;
    if (S_ISLNK(st.st_mode))
        return DestinationKind::SymbolicLink;
    if (S_ISDIR(st.st_mode))
        return DestinationKind::Directory;
    if (S_ISCHR(st.st_mode))
        return DestinationKind::CharacterDevice;
    if (S_ISBLK(st.st_mode))
        return DestinationKind::BlockDevice;
    if (S_ISFIFO(st.st_mode))
        return DestinationKind::Fifo;
    if (S_ISSOCK(st.st_mode))
        return DestinationKind::Socket;
    return DestinationKind::Other;
}

const char* describeDestination(DestinationKind kind)
{
    switch (kind) {
    case DestinationKind::Missing: return "nothing";
    case DestinationKind::RegularFile: return "a regular file";
    case DestinationKind::SymbolicLink: return "a symbolic link";
    case DestinationKind::Directory: return "a directory";
    case DestinationKind::CharacterDevice: return "a character device";
    case DestinationKind::BlockDevice: return "a block device";
    case DestinationKind::Fifo: return "a FIFO (named pipe)";
    case DestinationKind::Socket: return "a socket";
    case DestinationKind::Other: break;
    }
    return "not a regular file";
}

void checkReplaceable(const QString& path, bool overwrite)
{
    const DestinationKind kind = destinationKind(path);
    switch (kind) {
    case DestinationKind::Missing:
        return;
    case DestinationKind::RegularFile:
    case DestinationKind::SymbolicLink:
        if (!overwrite)
            throw ExportFileError(cannotWrite(path, kind == DestinationKind::SymbolicLink
                                                        ? "the file already exists (as a symbolic link)"
                                                        : "the file already exists"));
        return;
    case DestinationKind::Directory: throw ExportFileError(cannotWrite(path, "it is a directory"));
    default:
        throw ExportFileError(cannotWrite(path, std::string("it is ") + describeDestination(kind) +
                                                    ", and only a regular file is ever replaced"));
    }
}

StagedFiles::StagedFiles(const QString& directory, bool overwrite)
    : m_directory(directory.isEmpty() ? QStringLiteral(".") : directory), m_overwrite(overwrite)
{
    const QFileInfo dir(m_directory);
    if (!dir.exists())
        throw ExportFileError("cannot write into \"" + text(m_directory) + "\": the directory does not exist");
    if (!dir.isDir())
        throw ExportFileError("cannot write into \"" + text(m_directory) + "\": it is not a directory");
    removeStaleStaging(m_directory);
    // Made and registered under the registry's lock, so that a signal's abandonAllStagedFiles()
    // sees every staging directory that exists.
    Registry& r = registry();
    const std::lock_guard guard(r.mutex);
    if (r.abandoned)
        throw ExportFileError("cannot write into \"" + text(m_directory) + "\": the program is ending");
    const QString pattern = kStagingPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX");
    m_temporary = std::make_unique<QTemporaryDir>(QDir(m_directory).filePath(pattern));
    if (!m_temporary->isValid())
        throw ExportFileError("cannot write into the directory \"" + text(m_directory) +
                              "\": " + text(m_temporary->errorString()));
    r.staging[this] = m_temporary->path();
}

StagedFiles::~StagedFiles()
{
    // Removed while still registered, for the same reason.
    Registry& r = registry();
    const std::lock_guard guard(r.mutex);
    m_temporary.reset();
    r.staging.erase(this);
}

QString StagedFiles::stage(const QString& destination, const QString& stagedName)
{
    const QString staged = m_temporary->filePath(stagedName.isEmpty() ? QFileInfo(destination).fileName() : stagedName);
    for (const Entry& entry : m_entries) {
        if (entry.staged == staged)
            return staged;
    }
    m_entries.push_back({destination, staged});
    return staged;
}

void StagedFiles::write(const QString& destination, const QByteArray& bytes)
{
    write(destination, [&bytes](const ByteSink& sink) { sink(bytes.constData(), bytes.size()); });
}

void StagedFiles::write(const QString& destination, const std::function<void(const ByteSink& sink)>& produce)
{
    // Written with the system's calls, so that a failure says what the system said: a full
    // disk is "No space left on device", where QFile reports a short write as "Unknown error".
    const QByteArray name = QFile::encodeName(stage(destination));
    int fd = -1;
    int openError = 0;
    {
        // Made while a signal's abandonAllStagedFiles() cannot be emptying the staging
        // directory, so that no file appears in it after and keeps it from being removed.
        Registry& r = registry();
        const std::lock_guard guard(r.mutex);
        if (r.abandoned)
            throw ExportFileError(cannotWrite(destination, "the program is ending"));
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        openError = errno;
    }
    if (fd < 0)
        throw ExportFileError(cannotWrite(destination, std::strerror(openError)));
    const auto sink = [&](const char* at, qsizetype left) {
        while (left > 0) {
            const ssize_t written = ::write(fd, at, static_cast<std::size_t>(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A write that takes nothing without an error is a full device.
                const int error = written < 0 ? errno : ENOSPC;
                ::close(fd);
                fd = -1;
                throw ExportFileError(cannotWrite(destination, std::strerror(error)));
            }
            at += written;
            left -= written;
        }
    };
    try {
        produce(sink);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        throw;
    }
    if (::close(fd) != 0 && errno != EINTR)
        throw ExportFileError(cannotWrite(destination, std::strerror(errno)));
}

void StagedFiles::commit()
{
    if (m_committed)
        throw ExportFileError("the files for \"" + text(m_directory) + "\" were already committed");
    if (m_entries.empty())
        return;
    for (const Entry& entry : m_entries) {
        if (!QFileInfo::exists(entry.staged))
            throw ExportFileError(cannotWrite(entry.destination, "nothing was written for it"));
    }
    // On the disk before they take the old files' places, so that a crash leaves old or new
    // files whole, never a new name over empty blocks.
    for (const Entry& entry : m_entries)
        syncPath(entry.staged, entry.destination, false);
    syncPath(m_temporary->path(), m_entries.front().destination, true);

    const QFileInfo main(m_entries.front().destination);
    const QString lockPath = QDir(m_directory).filePath(QLatin1Char('.') + main.fileName() + QStringLiteral(".lock"));
    const CommitLock lock(lockPath);
    {
        Registry& r = registry();
        const std::lock_guard guard(r.mutex);
        if (r.abandoned)
            throw ExportFileError(cannotWrite(main.filePath(), "the program is ending"));
        // Checked again under the lock: a file may have appeared, or changed kind, since.
        for (const Entry& entry : m_entries)
            checkReplaceable(entry.destination, m_overwrite);
        placeAll();
    }
    syncPath(m_directory, main.filePath(), true);
    m_committed = true;
}

// The first-staged file is the one a reader opens; it goes last so that it never appears
// before the files it refers to. A companion that replaces a file keeps the old one (a hard
// link in the staging directory, or the file itself moved there) until the main file is in.
void StagedFiles::placeAll()
{
    struct Placed {
        QString destination;
        QString previous;  // empty: there was nothing before
    };
    std::vector<Placed> placed;
    const auto takeBack = [&placed] {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            if (it->previous.isEmpty())
                ::unlink(native(it->destination).constData());
            else
                std::rename(native(it->previous).constData(), native(it->destination).constData());
        }
    };
    try {
        for (std::size_t i = m_entries.size(); i-- > 0;) {
            const Entry& entry = m_entries[i];
            if (beforeRename)
                beforeRename(entry.destination);
            const QByteArray destination = native(entry.destination);
            QString previous;
            bool movedAway = false;
            if (i > 0 && destinationKind(entry.destination) != DestinationKind::Missing) {
                previous = m_temporary->filePath(QStringLiteral(".previous-%1").arg(i));
                const QByteArray kept = native(previous);
                if (::linkat(AT_FDCWD, destination.constData(), AT_FDCWD, kept.constData(), 0) != 0) {
                    if (std::rename(destination.constData(), kept.constData()) != 0)
                        throw ExportFileError(cannotWrite(entry.destination, std::string("cannot keep the old file: ") +
                                                                                 std::strerror(errno)));
                    movedAway = true;
                }
            }
            // rename(2) replaces an existing destination in one step, which QFile::rename does not.
            if (std::rename(native(entry.staged).constData(), destination.constData()) != 0) {
                const int error = errno;
                if (movedAway)
                    std::rename(native(previous).constData(), destination.constData());
                throw ExportFileError(cannotWrite(entry.destination, std::strerror(error)));
            }
            placed.push_back({entry.destination, previous});
        }
    } catch (...) {
        takeBack();
        throw;
    }
}

void abandonAllStagedFiles()
{
    Registry& r = registry();
    const std::lock_guard guard(r.mutex);
    r.abandoned = true;
    for (const auto& [files, path] : r.staging)
        QDir(path).removeRecursively();
    for (const QString& lock : r.heldLocks)
        ::unlink(native(lock).constData());
}

}  // namespace morvex
