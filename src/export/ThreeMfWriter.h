#pragma once

// 3MF packages (3MF core with the materials extension) of one or more bodies, with
// what common slicers read to give each body its own filament.

#include "geometry/solid/TextMesh.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

namespace morvex {

// One body of a print, already in millimetres.
struct FileBody {
    QString name;    // "text", "plate", ...
    QColor colour;
    TextMesh mesh;   // closed, outward
};

// What the package says about itself. Empty fields are left out.
struct ThreeMfMetadata {
    QString title;        // the text
    QString application;  // the program and its version
    QString fontFamily;
    QString copyright;    // from the font's name table
    QString licence;
};

// A 3MF package in millimetres holding the print as one object, the single build item, named
// after the title: one mesh with every body's triangles in turn (each body welded on its own, so
// it is an indexed 2-manifold shell, and bodies that touch share no vertex), each triangle
// coloured through a base-material group whose entries carry the body names and display colours.
// Core metadata (Title, Application, Copyright, LicenseTerms, Description naming the font).
// Beside the model, what slicers read to make that object of parts: PrusaSlicer's
// Metadata/Slic3r_PE_model.config gives each body's run of triangles as a named volume, body k
// on extruder k + 1; Bambu Studio's and OrcaSlicer's Metadata/model_settings.config names the
// object. Moved, arranged or dropped to the bed, the bodies go together. Throws ExportError when
// lib3mf refuses the model.
QByteArray encodeThreeMf(const std::vector<FileBody>& bodies, const ThreeMfMetadata& metadata);

}  // namespace morvex
