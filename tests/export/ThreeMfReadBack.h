#pragma once

// A 3MF package as an independent reader (lib3mf) sees it: unit, objects, the bodies their
// triangles' materials tell apart with their names, colours and triangles, metadata, and the
// slicer settings beside the model.

#include "geometry/solid/TextMesh.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace morvex::test {

struct ThreeMfBody {
    QString name;
    QColor colour;            // its base material's display colour; invalid when it has none
    QString materialName;
    TextMesh mesh;            // positions only (normals zero), as indexed in the file
    unsigned firstTriangle = 0;        // where its triangles start in its object
    bool manifoldAndOriented = false;  // lib3mf's own check of the object holding it
};

struct ThreeMf {
    bool read = false;
    QString error;
    bool millimetres = false;
    std::vector<ThreeMfBody> bodies;   // one per base material a mesh object's triangles use
    int meshObjects = 0;
    QStringList objectNames;           // the mesh objects'
    int componentsObjects = 0;
    int buildItems = 0;
    std::map<std::string, QString> metadata;
    QByteArray prusaConfig;   // Metadata/Slic3r_PE_model.config, if there
    QByteArray bambuConfig;   // Metadata/model_settings.config, if there
};

ThreeMf readThreeMf(const QString& path);

}  // namespace morvex::test
