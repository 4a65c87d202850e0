#include "python/CommandLineExport.h"

#include "programs/text3d/CommandLine.h"
#include "programs/text3d/Text3dCommand.h"

namespace morvex::python {

bool isProgramOption(const QString& name)
{
    for (const char* program : {"o", "batch", "jobs", "h", "help", "help-all", "version"})
        if (name == QLatin1String(program))
            return true;
    return false;
}

CommandLineExport exportWithArguments(const QString& text, const QString& path, const QStringList& options)
{
    // TEXT is "-": the text itself is handed over as it is, with no escapes to resolve.
    QStringList arguments{QStringLiteral("morvex-text3d")};
    arguments += options;
    arguments += {QStringLiteral("-o"), path, QStringLiteral("--"), QStringLiteral("-")};
    const text3d::ParsedCommandLine parsed = text3d::parseCommandLine(arguments);
    CommandLineExport out;
    out.summary = text3d::exportOneText(parsed.request, text, out.notes, {}, &out.result);
    return out;
}

} // namespace morvex::python
