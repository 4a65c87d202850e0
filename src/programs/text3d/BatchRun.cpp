/*
 * Runs a batch of texts. It reads the batch file or standard input under a size cap, then plans
 * one item per non-blank line, with its output path from the -o template and any error that can be
 * found up front. It then exports the good items on a pool of threads. Items are claimed through a
 * shared atomic counter, and each worker writes only its own slots. The main thread prints the
 * results in line order after every worker has been joined, and the exit status is 1 if any item
 * failed.
 */
#include "programs/text3d/BatchRun.h"

#include "base/Limits.h"
#include "export/ExportFormat.h"
#include "export/PrintOptions.h"
#include "export/TextLength.h"
#include "programs/text3d/Text3dCommand.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <memory>
#include <thread>
#include <unistd.h>

namespace morvex::text3d {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// Counted in UTF-16 units, before the template's own text is added around it.
constexpr qsizetype kMaxSafeNameLength = 64;

QByteArray readBatchFile(const QString& path)
{
    QFile file;
    if (path == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            throw Text3dFailure("cannot read the batch from standard input: " + text(file.errorString()));
    } else {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Text3dFailure("cannot read the batch file \"" + text(path) + "\": " + text(file.errorString()));
    }
    // Every text at its longest, in UTF-8, with its line end: more is refused unread.
    const qint64 limit = static_cast<qint64>(kMaxBatchLines + 1) * (4 * kMaxExportTextLength + 2);
    // Reading one byte past the limit tells a file exactly at the limit from a larger one, without
    // reading the rest.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        throw Text3dFailure("cannot read the batch file \"" + text(path) + "\": " + text(file.errorString()));
    if (bytes.size() > limit)
        throw Text3dFailure("the batch file \"" + text(path) + "\" is too large");
    return bytes;
}

// Every file the item writes, absolute, for the collision check.
QStringList writtenPaths(const Text3dRequest& request, const QString& output)
{
    QStringList paths;
    for (const QString& p : splitBodyPaths(output, request.print))
        paths.push_back(QFileInfo(p).absoluteFilePath());
    // Formats without a companion file return an empty path, which adds nothing.
    const QString companion = companionPath(request.format, output);
    if (!companion.isEmpty())
        paths.push_back(QFileInfo(companion).absoluteFilePath());
    return paths;
}

}  // namespace

QString safeFileName(const QString& input)
{
    QString out;
    // Each run of other characters collapses into one underscore, so "  a/b " becomes "_a_b_"
    // before trimming; a leading underscore is kept.
    for (const QChar c : input) {
        // Checked before appending, so the result never exceeds 64 characters.
        if (out.size() >= kMaxSafeNameLength)
            break;
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
            out += c;
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    // Leading dots are removed, so the name never starts with a dot.
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    // "Karen S." would end in "..3mf" once the template's extension follows.
    while (out.size() > 1 && (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char('_'))))
        out.chop(1);
    // A name with nothing usable, such as "!!!" which reduces to "_", becomes "text".
    if (out.isEmpty() || out == QLatin1String("_"))
        return QStringLiteral("text");
    return out;
}

std::vector<BatchItem> planBatch(const QByteArray& file, const Text3dRequest& request)
{
    std::vector<BatchItem> items;
    std::map<QString, int> owner;  // absolute path -> the line that writes it
    int lineNumber = 0;
    qsizetype at = 0;
    while (at < file.size()) {
        // A last line without a newline is still taken; a file ending in a newline gives no extra
        // empty line, because the loop stops when at reaches the size.
        qsizetype end = file.indexOf('\n', at);
        if (end < 0)
            end = file.size();
        QByteArray raw = file.mid(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Blank lines are skipped but still counted, so reported line numbers match the file.
        if (raw.trimmed().isEmpty())
            continue;
        // Lines with errors count toward the cap too; the whole batch fails before anything is
        // written.
        if (static_cast<int>(items.size()) >= kMaxBatchLines)
            throw Text3dFailure("the batch has more than " + std::to_string(kMaxBatchLines) +
                                " texts (line " + std::to_string(lineNumber) + "); split it into smaller files");
        BatchItem item;
        item.line = lineNumber;
        // A stateless decoder checks each line on its own, so a bad sequence marks only that line.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(raw);
        if (decoder.hasError()) {
            item.error = QStringLiteral("not UTF-8 text");
        } else if (raw.contains('\0') ||
                   std::any_of(decoded.begin(), decoded.end(), [](QChar c) { return c.category() == QChar::Other_Control && c != QLatin1Char('\t'); })) {
            item.error = QStringLiteral("holds control characters");
        } else {
            // Text is trimmed before unescaping, and the length is measured on the unescaped
            // result.
            item.text = unescapeText(decoded.trimmed());
            if (exportTextLength(item.text) > kMaxExportTextLength)
                item.error = QStringLiteral("longer than %1 characters").arg(kMaxExportTextLength);
        }
        QString output = request.output;
        output.replace(QStringLiteral("{n}"), QString::number(lineNumber));
        // When there is no text, for example on a failed line, the raw decoded line still supplies
        // {text}, so error messages show a meaningful output.
        output.replace(QStringLiteral("{text}"), safeFileName(item.text.isEmpty() ? decoded : item.text));
        item.output = output;
        if (item.error.isEmpty()) {
            for (const QString& path : writtenPaths(request, output)) {
                const auto [it, added] = owner.try_emplace(path, lineNumber);
                if (!added) {
                    item.error = QStringLiteral("would write \"%1\", as line %2 does (put {n} in the -o template)")
                                     .arg(QFileInfo(path).fileName())
                                     .arg(it->second);
                    break;
                }
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

int runBatch(const Text3dRequest& request, QTextStream& out, QTextStream& err)
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<BatchItem> items = planBatch(readBatchFile(request.batch), request);
    // Blank lines produce no items, so a batch of only blank lines is an error.
    if (items.empty())
        throw Text3dFailure("the batch \"" + text(request.batch) + "\" holds no text");

    // A folder the template names that is not there fails every line alike: said once, up front.
    QStringList folders;
    // Only error-free items are checked, and the check throws before any worker starts, so a
    // missing folder writes nothing at all.
    for (const BatchItem& item : items) {
        const QString folder = QFileInfo(item.output).path();
        if (item.error.isEmpty() && !folders.contains(folder))
            folders.push_back(folder);
    }
    for (const QString& folder : folders)
        if (!QFileInfo(folder).isDir())
            throw Text3dFailure("the folder \"" + text(folder) + "\" that -o names for the batch's files does not "
                                "exist; nothing was written (make the folder first)");

    std::vector<QString> lines(items.size());
    std::vector<QStringList> notes(items.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<int> failures{0};
    const auto work = [&] {
        // next++ is an atomic fetch-and-add, so each index is claimed by exactly one thread; a
        // worker stops once the counter passes the end.
        for (std::size_t i = next++; i < items.size(); i = next++) {
            BatchItem& item = items[i];
            if (item.error.isEmpty()) {
                Text3dRequest one = request;
                one.output = item.output;
                try {
                    // Each worker writes only its own lines, notes and items slot, so no lock is
                    // needed; the main thread reads them only after every worker has been joined.
                    lines[i] = exportOneText(one, item.text, notes[i]);
                } catch (const std::bad_alloc&) {
                    item.error = QStringLiteral("out of memory");
                } catch (const std::exception& e) {
                    // Line breaks are flattened so that each error stays on one report line.
                    item.error = QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), QLatin1Char(' '));
                }
            }
            // Counts errors found while planning as well as errors from the export.
            if (!item.error.isEmpty())
                ++failures;
            ++done;
        }
    };
    // With no -j, 8 cores and 3 items this gives 3 jobs: two QThreads plus the calling thread.
    int jobs = request.jobs > 0 ? request.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    jobs = std::min<int>(jobs, static_cast<int>(items.size()));
    // Qt threads: the per-thread font and layout caches of the text's build are ended with them.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int j = 1; j < jobs; ++j) {
        threads.emplace_back(QThread::create(work));
        threads.back()->start();
    }

    // On a terminal a thread of its own shows how many files are done; this thread works too.
    const bool terminal = isatty(STDERR_FILENO);
    std::thread progress;
    std::atomic<bool> finished{false};
    if (terminal) {
        progress = std::thread([&] {
            while (!finished) {
                // "\r\033[K" returns to the start of the line and clears it, so the count redraws
                // in place every 200 ms.
                std::fprintf(stderr, "\r\033[Kmorvex-text3d: %zu of %zu files", done.load(), items.size());
                std::fflush(stderr);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        });
    }
    work();
    for (const std::unique_ptr<QThread>& t : threads)
        t->wait();
    // Set only after every worker has been joined; the progress thread then clears its line before
    // the results print.
    finished = true;
    if (progress.joinable())
        progress.join();

    // Results go out in file order, whatever order the threads finished in; notes follow their
    // line whether it succeeded or failed.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].error.isEmpty())
            out << lines[i] << '\n';
        else
            err << "morvex-text3d: line " << items[i].line << ": " << items[i].error << '\n';
        for (const QString& note : notes[i])
            err << "morvex-text3d: line " << items[i].line << ": " << note << '\n';
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Every item either failed or was written, so written is the total minus failures.
    const int written = static_cast<int>(items.size()) - failures.load();
    out << QStringLiteral("%1 of %2 texts written, %3 failed, in %4 s on %5 threads")
               .arg(written)
               .arg(items.size())
               .arg(failures.load())
               .arg(seconds, 0, 'f', 1)
               .arg(jobs)
        << '\n';
    out.flush();
    err.flush();
    return failures.load() > 0 ? 1 : 0;
}

}  // namespace morvex::text3d
