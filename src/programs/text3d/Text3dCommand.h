#pragma once

#include "export/TextExport.h"
#include "programs/text3d/CommandLine.h"

#include <QStringList>
#include <QTextStream>

#include <functional>

#include <stdexcept>
#include <string>

namespace morvex::text3d {

// A run that cannot finish: the program prints the one-line message and exits with 1.
class Text3dFailure : public std::runtime_error {
public:
    explicit Text3dFailure(const std::string& message) : std::runtime_error(message) {}
};

// Writes `content` as the request asks (the request's own text is not read) and returns the
// summary line; notes for standard error (a stand-in font, a thin stroke) are appended to
// `notes`. `step` hears each step; `details`, when given, receives the export's result as
// numbers. Throws as runText3d does (ExportFileError where the path cannot be used). Any thread.
QString exportOneText(const Text3dRequest& request, const QString& content, QStringList& notes,
                      const std::function<void(const char*)>& step = {}, TextExportResult* details = nullptr);

// Builds the text's mesh and writes it; prints the summary line to `out` and notes to `err`.
// Throws Text3dFailure, ExportError or GeometryError. Needs a QGuiApplication.
void runText3d(const Text3dRequest& request, QTextStream& out, QTextStream& err);

}  // namespace morvex::text3d
