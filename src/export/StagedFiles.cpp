#include "export/StagedFiles.h"

#include "export/ExportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morvex {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

}  // namespace

StagedFiles::StagedFiles(const QString& directory) : m_directory(directory.isEmpty() ? QStringLiteral(".") : directory)
{
    const QFileInfo dir(m_directory);
    if (!dir.exists())
        throw ExportError("cannot write into \"" + text(m_directory) + "\": the directory does not exist");
    if (!dir.isDir())
        throw ExportError("cannot write into \"" + text(m_directory) + "\": it is not a directory");
    m_temporary = std::make_unique<QTemporaryDir>(QDir(m_directory).filePath(QStringLiteral(".morvex-export-XXXXXX")));
    if (!m_temporary->isValid())
        throw ExportError("cannot write into the directory \"" + text(m_directory) + "\": " +
                          text(m_temporary->errorString()));
}

StagedFiles::~StagedFiles() = default;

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
    QFile file(stage(destination));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExportError("cannot write \"" + text(destination) + "\": " + text(file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw ExportError("cannot write \"" + text(destination) + "\": " + text(file.errorString()));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ExportError("cannot write \"" + text(destination) + "\": " + text(file.errorString()));
}

void StagedFiles::commit()
{
    if (m_committed)
        throw ExportError("the files for \"" + text(m_directory) + "\" were already committed");
    for (const Entry& entry : m_entries) {
        if (!QFileInfo::exists(entry.staged))
            throw ExportError("cannot write \"" + text(entry.destination) + "\": nothing was written for it");
    }
    // The first-staged file is the one a reader opens; it goes last so that it never appears
    // before the files it refers to.
    std::vector<QString> created;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        const bool existed = QFileInfo::exists(it->destination);
        // rename(2) replaces an existing destination in one step, which QFile::rename does not.
        if (std::rename(QFile::encodeName(it->staged).constData(), QFile::encodeName(it->destination).constData()) != 0) {
            const int error = errno;
            for (const QString& path : created)
                QFile::remove(path);
            throw ExportError("cannot write \"" + text(it->destination) + "\": " + std::strerror(error));
        }
        if (!existed)
            created.push_back(it->destination);
    }
    m_committed = true;
}

}  // namespace morvex
