#pragma once

#include "programs/text3d/CommandLine.h"

#include <QTextStream>

#include <stdexcept>
#include <string>

namespace morvex::text3d {

// A run that cannot finish: the program prints the one-line message and exits with 1.
class Text3dFailure : public std::runtime_error {
public:
    explicit Text3dFailure(const std::string& message) : std::runtime_error(message) {}
};

// Builds the text's mesh and writes it; prints the summary line to `out` and notes to `err`.
// Throws Text3dFailure, ExportError or GeometryError. Needs a QGuiApplication.
void runText3d(const Text3dRequest& request, QTextStream& out, QTextStream& err);

}  // namespace morvex::text3d
