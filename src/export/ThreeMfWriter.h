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

// A 3MF package in millimetres: one mesh object per body (positions welded, so each is an
// indexed 2-manifold mesh), named after it and coloured through a base-material group whose
// entries carry the body names and display colours; one components object holding them all
// (named after the title) as the single build item; core metadata (Title, Application,
// Copyright, LicenseTerms, Description naming the font). Beside the model, the per-object
// filament settings PrusaSlicer (Metadata/Slic3r_PE_model.config) and Bambu Studio / OrcaSlicer
// (Metadata/model_settings.config) read: body k gets extruder k + 1. Throws ExportError when
// lib3mf refuses the model.
QByteArray encodeThreeMf(const std::vector<FileBody>& bodies, const ThreeMfMetadata& metadata);

}  // namespace morvex
