/*
 * Turns one Text3dRequest into written files and a one-line summary. exportOneText checks the text
 * and every destination path first, then resolves the font. It converts every length to em through
 * the face's capital (or ascent) height, and optionally searches for the letter height that fits a
 * box. It then calls exportText and describes the result, collecting notes and warnings in `notes`
 * instead of printing them. runText3d adds reading the text and a ProgressLine, then prints the
 * summary to `out` and the notes to `err` once the progress line is cleared.
 */
#include "programs/text3d/Text3dCommand.h"

#include "export/CapitalHeight.h"
#include "export/ExportError.h"
#include "export/StagedFiles.h"
#include "export/TextLength.h"
#include "programs/text3d/FamilyMatches.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/layout/FontResolver.h"
#include "export/PrintExport.h"
#include "export/TextExport.h"
#include "programs/text3d/ProgressLine.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringDecoder>

#include <cstdio>

namespace morvex::text3d {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// Reads at most 4 × kMaxExportTextLength + 1 bytes, since a UTF-8 character takes at most four
// bytes; anything past that is left unread.
QString readStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw Text3dFailure("cannot read the text from standard input: " + text(input.errorString()));
    // One byte past the limit in UTF-8 is enough to know the text is too long.
    const QByteArray bytes = input.read(4 * static_cast<qint64>(kMaxExportTextLength) + 1);
    if (input.error() != QFileDevice::NoError)
        throw Text3dFailure("cannot read the text from standard input: " + text(input.errorString()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = decoder.decode(bytes);
    // Past the limit the text is refused as too long, wherever its last character was cut.
    if (decoder.hasError() && bytes.size() <= 4 * static_cast<qint64>(kMaxExportTextLength))
        throw Text3dFailure("the text on standard input is not UTF-8 text");
    // Drops only one final line end, "\n" or "\r\n": "Hi\n\n" becomes "Hi\n".
    if (result.endsWith(QLatin1Char('\n')))
        result.chop(result.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    return result;
}

QString textOf(const Text3dRequest& request)
{
    // "-" reads standard input as it is; any other text goes through unescapeText first. In both
    // cases the limit is checked on the result, by exportTextLength.
    const QString result = request.text == QLatin1String("-") ? readStandardInput() : unescapeText(request.text);
    if (exportTextLength(result) > kMaxExportTextLength)
        throw Text3dFailure("the text is too long: more than " + std::to_string(kMaxExportTextLength) + " characters");
    return result;
}

// Only a regular file or a symbolic link is ever replaced, and only with --force; the link
// itself then becomes the new file, its target is left alone.
void checkOutputPath(const QString& path, bool force)
{
    // Kinds other than a regular file or a link fall through to checkReplaceable, which has the
    // final say.
    const DestinationKind kind = destinationKind(path);
    if (kind == DestinationKind::RegularFile && !force)
        throw ExportFileError("\"" + text(path) + "\" already exists (--force replaces it)");
    if (kind == DestinationKind::SymbolicLink && !force)
        throw ExportFileError(
            "\"" + text(path) +
            "\" already exists as a symbolic link (--force replaces the link, not what it points to)");
    morvex::checkReplaceable(path, true);
}

// Fails before any mesh work when the files could not be written anyway.
void checkDestination(const Text3dRequest& request)
{
    // file.path() is the directory part: for "out.stl" it is ".", so a bare file name is checked
    // against the working directory.
    const QFileInfo file(request.output);
    const QFileInfo dir(file.path());
    if (!dir.exists())
        throw ExportFileError("cannot write \"" + text(request.output) + "\": the directory \"" + text(file.path()) +
                              "\" does not exist");
    if (!dir.isDir())
        throw ExportFileError("cannot write \"" + text(request.output) + "\": \"" + text(file.path()) +
                              "\" is not a directory");
    // Every path splitBodyPaths yields is checked, and the companion too when the format has one.
    // An existing file without --force therefore stops the run before any mesh is built.
    for (const QString& path : splitBodyPaths(request.output, request.print))
        checkOutputPath(path, request.force);
    const QString companion = companionPath(request.format, request.output);
    if (!companion.isEmpty())
        checkOutputPath(companion, request.force);
}

ResolvedFont chooseFont(const Text3dRequest& request, QTextStream& err)
{
    // Some Qt platforms (minimal, without its font option) load no fonts at all.
    if (QFontDatabase::families().isEmpty())
        throw Text3dFailure("the Qt platform \"" + text(QGuiApplication::platformName()) +
                            "\" offers no fonts; unset QT_QPA_PLATFORM or set it to offscreen");
    // Through the geometry builder's per-thread cache: the build finds it resolved.
    ResolvedFont font = resolvedFont(request.font);
    // A fallback when no family was asked for is simply the default font, so no message is needed.
    if (!font.isFallback || request.font.family.isEmpty())
        return font;
    const QStringList matches = closeFamilyMatches(request.font.family, QFontDatabase::families());
    const std::string close = matches.isEmpty() ? "no close matches"
                                                : "close matches: " + text(matches.join(QStringLiteral(", ")));
    if (!request.allowFallback)
        throw Text3dFailure("font family \"" + text(request.font.family) + "\" is not installed (" + close +
                            "); the stand-in would be \"" + text(font.faceName) + "\" (--allow-fallback uses it)");
    err << "morvex-text3d: font family \"" << request.font.family << "\" is not installed ("
        << QString::fromStdString(close) << "); using \"" << font.faceName << "\"\n";
    err.flush();
    return font;
}

// The one place the request becomes geometry parameters.
TextShape shapeFor(const Text3dRequest& request, const LengthsInEm& lengths, const QString& text)
{
    TextShape shape;
    shape.text = text;
    shape.font = request.font;
    // Depth and profile both come from lengths.profile, so the extrusion is in em like every other
    // length.
    shape.extrusion = lengths.profile.depth;
    shape.alignment = request.alignment;
    shape.quality = request.quality;
    shape.profile = lengths.profile;
    shape.lineSpacing = lengths.lineSpacing;
    shape.letterSpacing = lengths.letterSpacing;
    shape.wrapWidth = lengths.wrapWidth;
    shape.monochrome = request.monochrome;
    shape.palette = request.palette;
    return shape;
}

// The primary face's line height in em, as the layout spaces lines.
double lineHeightEm(const QRawFont& face)
{
    // Ascent plus descent plus leading over the pixel size: 80 + 20 + 0 at 100 px gives 1.0 em. A
    // face without a pixel size counts as 1 em.
    return face.pixelSize() > 0.0 ? (face.ascent() + face.descent() + face.leading()) / face.pixelSize() : 1.0;
}

}  // namespace

QString exportOneText(const Text3dRequest& request, const QString& content, QStringList& notes,
                      const std::function<void(const char*)>& step, TextExportResult* details)
{
    // Refused before checkDestination, so an empty text never reaches the file checks.
    if (content.trimmed().isEmpty())
        throw Text3dFailure("nothing to draw: the text is empty or only spaces");
    checkDestination(request);

    if (step)
        step("choosing the font");
    // A copy, since the fit below rewrites its height.
    Text3dRequest weighed = request;
    // A weight alone weighs the default family, rather than leaving its heaviest face as it is.
    if (weighed.font.family.isEmpty() && weighed.weightGiven)
        weighed.font.family = standInFamily();
    QString note;
    QTextStream noteStream(&note);
    const ResolvedFont font = chooseFont(weighed, noteStream);
    // height.em is the capital height in em, or the ascent when the note below applies; 0 means
    // the face gave neither.
    const ReferenceHeight height = referenceHeightEm(font.rawFont);
    const PrintOptions& print = request.print;
    if (print.fitWidthMm > 0.0 && height.em > 0.0) {
        // The height that fits the box; lengths given in millimetres are taken at it, which can
        // move the fit (a wrap width in mm), so it is sought again until it holds still.
        if (step)
            step("fitting the box");
        for (int round = 0; round < 4; ++round) {
            // Each round converts the lengths at the current height: mm per em is the capital
            // height over height.em, so 20 mm over 0.7 em gives about 28.6 mm per em.
            const LengthsInEm trial = lengthsInEm(weighed, weighed.height.value / height.em, lineHeightEm(font.rawFont));
            TextExportOptions fitting;
            fitting.print = print;
            const double fitted =
                fittedCapHeightMm(shapeFor(weighed, trial, content), fitting, print.fitWidthMm, print.fitHeightMm);
            // The loop stops once the fitted height moves by no more than a billionth of itself;
            // after four rounds the last value is kept whether or not it settled.
            const bool still = std::abs(fitted - weighed.height.value) <= 1e-9 * fitted;
            weighed.height.value = fitted;
            // given is rewritten so that messages quote the fitted height, not the original
            // --height.
            weighed.height.given = millimetres(fitted);
            if (still)
                break;
        }
    }
    // Without a reference height, 1 mm counts as 1 em.
    const double millimetresPerEm = height.em > 0.0 ? weighed.height.value / height.em : 1.0;
    const LengthsInEm lengths = lengthsInEm(weighed, millimetresPerEm, lineHeightEm(font.rawFont));
    if (height.em > 0.0 && height.measure == HeightMeasure::Ascent)
        noteStream << "morvex-text3d: \"" << font.faceName
                   << "\" has no capital letters: --height sets the height of its ascent instead\n";
    noteStream.flush();
    // The trailing newline is trimmed because runText3d prints each note on a line of its own.
    if (!note.isEmpty())
        notes.push_back(note.trimmed());

    TextExportOptions options;
    options.format = request.format;
    options.capHeightMm = lengths.capHeightMm;
    options.faceColor = request.faceColor;
    options.sideColor = request.sideColor;
    options.overwrite = request.force;
    options.print = request.print;
    options.measureStrokes = true;
    // The resolved font goes in beside the shape; the lambda forwards step names only when `step`
    // is set, so an empty callback is never called.
    const TextExportResult result = exportText(shapeFor(weighed, lengths, content), options, request.output, {&font, nullptr},
                                               [&step](const char* name) {
                                                   if (step)
                                                       step(name);
                                               });
    if (details)
        *details = result;
    const QStringList& written = result.files;
    const MeshSummary& summary = result.summary;
    const QVector3D& size = result.sizeMm;

    // The first file heads the line; with --split every other file is listed by name, otherwise
    // only the second file's name is added.
    QString line = written.front();
    if (request.print.split) {
        QStringList others;
        for (qsizetype i = 1; i < written.size(); ++i)
            others.push_back(QFileInfo(written[i]).fileName());
        if (!others.isEmpty())
            line += QStringLiteral(" (+ ") + others.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else if (written.size() > 1) {
        line += QStringLiteral(" (+ ") + QFileInfo(written[1]).fileName() + QLatin1Char(')');
    }
    line += QStringLiteral(": %1 triangles, %2 x %3 x %4 mm, ")
                .arg(summary.triangles)
                .arg(millimetres(size.x()), millimetres(size.y()), millimetres(size.z()));
    // closed() picks the wording; an unclosed mesh shows its open and overused edge counts.
    if (summary.closed())
        line += QStringLiteral("closed");
    else
        line += QStringLiteral("not closed (%1 open, %2 overused edges)").arg(summary.openEdges).arg(summary.overusedEdges);
    if (result.bodies.size() > 1)
        line += QStringLiteral(", %1 bodies (%2)").arg(result.bodies.size()).arg(result.bodies.join(QStringLiteral(", ")));
    // A negative thinnestStrokeMm leaves the stroke out of the line; a thickened result reports
    // its before and after widths.
    if (result.strokeGrownMm > 0.0)
        line += QStringLiteral(", strokes thickened by %1 mm on each side (thinnest %2 mm, was %3 mm)")
                    .arg(millimetres(result.strokeGrownMm), millimetres(result.thinnestStrokeMm),
                         millimetres(result.strokeBeforeMm));
    else if (result.thinnestStrokeMm >= 0.0)
        line += QStringLiteral(", thinnest stroke %1 mm").arg(millimetres(result.thinnestStrokeMm));
    // Warns only when --min-stroke was not given and a stroke width was measured, so a thickened
    // result never warns.
    if (request.print.minStrokeMm <= 0.0 && result.thinnestStrokeMm >= 0.0 &&
        result.thinnestStrokeMm < kThinStrokeWarningMm)
        notes.push_back(QStringLiteral("warning: the thinnest stroke is %1 mm, under %2 mm: a nozzle may not print it "
                                       "(--min-stroke thickens strokes)")
                            .arg(millimetres(result.thinnestStrokeMm))
                            .arg(kThinStrokeWarningMm));
    if (print.fitWidthMm > 0.0)
        line += QStringLiteral(", capitals %1 mm high to fit %2 x %3 mm")
                    .arg(millimetres(weighed.height.value), QString::number(print.fitWidthMm),
                         QString::number(print.fitHeightMm));
    if (!result.faces.isEmpty())
        line += (result.faces.size() > 1 ? QStringLiteral("; faces: ") : QStringLiteral("; face: ")) +
                result.faces.join(QStringLiteral(", "));
    return line;
}

// The progress clock starts before the text is read, so a slow standard input counts. finish()
// clears the line before the summary is printed, and the destructor still clears it when an
// exception leaves early.
void runText3d(const Text3dRequest& request, QTextStream& out, QTextStream& err)
{
    ProgressLine progress;
    progress.setStep("reading the text");
    const QString content = textOf(request);
    QStringList notes;
    const QString line = exportOneText(request, content, notes, [&progress](const char* step) { progress.setStep(step); });
    progress.finish();
    out << line << '\n';
    out.flush();
    for (const QString& note : notes)
        err << "morvex-text3d: " << note << '\n';
    err.flush();
}

}  // namespace morvex::text3d
