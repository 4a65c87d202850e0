// morvex-text3d: text in, a closed 3D mesh file out (STL, OBJ, glTF). Needs no display.

#include "programs/text3d/BatchRun.h"
#include "programs/text3d/CommandLine.h"
#include "programs/text3d/ProgramEnvironment.h"
#include "programs/text3d/Text3dCommand.h"

#include <morvex/MorvexVersion.h>

#include <QGuiApplication>
#include <QStringDecoder>
#include <QTextStream>

#include <cstdio>
#include <malloc.h>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

// Messages are one line, whatever the cause's text holds.
QString oneLine(const char* message)
{
    QString s = QString::fromUtf8(message);
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Qt's own chatter (the offscreen platform's note about XDG_RUNTIME_DIR, for one) would mix
// with the program's messages; only critical messages get through, and the geometry's notes on
// each character drawn as a box (once per character, with its code point) and on each font
// passed over for want of outlines.
void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool fontNote = type == QtWarningMsg && context.category &&
                          std::strcmp(context.category, "morvex.geometry") == 0 &&
                          (message.contains(QLatin1String(" is drawn as a box")) ||
                           message.contains(QLatin1String(" is passed over")));
    if (fontNote || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "morvex-text3d: %s\n", qPrintable(message));
}

int usageError(QTextStream& err, const char* message)
{
    err << "morvex-text3d: " << oneLine(message) << "\nTry 'morvex-text3d --help' for more information.\n";
    return 2;
}

// The first argument that is not UTF-8 text (0 when all are): Qt would turn its bytes into
// U+FFFD and draw them as boxes, where a batch line with the same bytes is refused.
int firstArgumentNotUtf8(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(QByteArrayView(argv[i]));
        if (decoder.hasError())
            return i;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A large text's mesh and its check's tables come and go in turn: kept in the heap, not
    // mapped and unmapped each time, the pages one freed are the next one's, where each fresh
    // page costs a fault.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // Before any thread starts: every thread inherits the blocked signals.
    morvex::text3d::endCleanlyOnSignals();
    // Fonts need a GUI application; the offscreen platform gives one without a display.
    morvex::text3d::chooseQtPlatform();
    qInstallMessageHandler(quietQtMessages);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morvex-text3d"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVEX_VERSION_STRING));

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const int bad = firstArgumentNotUtf8(argc, argv))
        return usageError(err, ("argument " + std::to_string(bad) + " is not UTF-8 text").c_str());
    using morvex::text3d::ParsedCommandLine;
    ParsedCommandLine parsed;
    try {
        parsed = morvex::text3d::parseCommandLine(QCoreApplication::arguments());
    } catch (const morvex::text3d::UsageError& e) {
        return usageError(err, e.what());
    } catch (const std::exception& e) {
        // A file an option names that cannot be used (a logo).
        err << "morvex-text3d: " << e.what() << '\n';
        return 1;
    }
    switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
        out << morvex::text3d::usageText();
        return 0;
    case ParsedCommandLine::Action::HelpAll:
        out << morvex::text3d::fullHelpText();
        return 0;
    case ParsedCommandLine::Action::Version:
        out << "morvex-text3d " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    case ParsedCommandLine::Action::Run:
        break;
    }
    try {
        if (!parsed.request.batch.isEmpty())
            return morvex::text3d::runBatch(parsed.request, out, err);
        morvex::text3d::runText3d(parsed.request, out, err);
    } catch (const morvex::text3d::UsageError& e) {
        // A length given in millimetres is checked once the font says how large an em is.
        return usageError(err, e.what());
    } catch (const std::bad_alloc&) {
        err << "morvex-text3d: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        err << "morvex-text3d: " << oneLine(e.what()) << '\n';
        return 1;
    }
    return 0;
}
