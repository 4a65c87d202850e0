#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace morvex {

// A set of files that appear together or not at all. Each is written under a hidden temporary
// directory beside its destination, and commit() renames them into place, the first-staged
// last; until then, and if anything fails, the destinations are untouched and the temporary
// directory is removed. All destinations must share one directory.
class StagedFiles {
public:
    // Throws ExportError when the directory is missing, not a directory or not writable.
    explicit StagedFiles(const QString& directory);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // The temporary path that becomes `destination` on commit, named `stagedName` (by default
    // the destination's own name). The caller writes it, or lets a library write it; commit()
    // checks that it exists.
    QString stage(const QString& destination, const QString& stagedName = {});
    // Stages `destination` with these bytes. Throws ExportError if the write fails.
    void write(const QString& destination, const QByteArray& bytes);

    // Throws ExportError if a staged file is missing or a rename fails; the destinations renamed
    // before the failure and created by this commit are removed again.
    void commit();

private:
    struct Entry {
        QString destination;
        QString staged;
    };

    QString m_directory;
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::vector<Entry> m_entries;
    bool m_committed = false;
};

}  // namespace morvex
