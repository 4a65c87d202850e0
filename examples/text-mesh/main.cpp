// Text in, a mesh file and a summary out, with Morvex::Text alone:
//   morvex-text-mesh-example "Hello" hello.glb [--bevel 0.02] [--font FAMILY]
// Prints the face used, the triangle count, the bounds in em and which character's triangles
// are where; exits 1 with a message when the text cannot be built or written.

#include <morvex/Text.h>

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Fonts need a GUI application; the offscreen platform gives one without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QStringList args = QCoreApplication::arguments().mid(1);
    morvex::TextDescription description;
    QFont font = description.font();
    font.setWeight(QFont::Bold);
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--bevel")) {
            description.setBevelSize(args[i + 1].toDouble());
            description.setBevelDepth(args[i + 1].toDouble());
            description.setBevelSegments(3);
        } else if (args[i] == QLatin1String("--font")) {
            font.setFamily(args[i + 1]);
        } else {
            continue;
        }
        args.remove(i, 2);
        --i;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: morvex-text-mesh-example TEXT FILE [--bevel EM] [--font FAMILY]\n");
        return 2;
    }
    description.setFont(font);
    description.setText(args[0]);

    try {
        // In the background, as a program that keeps its GUI responsive would.
        QFuture<morvex::TextSolid> future = morvex::buildTextAsync(description);
        const morvex::TextSolid solid = future.result(); // waits; rethrows a TextError
        const morvex::TextMeshData& mesh = solid.mesh();
        const QStringList files = solid.save(args[1]);

        std::printf("%s: %zu triangles (%u face, %u side indices) in \"%s\"\n", qPrintable(files.join(", ")),
                    mesh.triangleCount(), mesh.faces().count, mesh.sides().count, qPrintable(solid.faceName()));
        const QVector3D lo = mesh.boundsMin();
        const QVector3D hi = mesh.boundsMax();
        std::printf("bounds: (%.3f, %.3f, %.3f) .. (%.3f, %.3f, %.3f) em\n", lo.x(), lo.y(), lo.z(), hi.x(), hi.y(),
                    hi.z());
        const std::vector<morvex::CharacterMesh>& characters = mesh.characters();
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const morvex::CharacterMesh& c = characters[i];
            if (c.faces.count + c.sides.count == 0)
                continue;
            std::printf("  %zu '%s': %u triangles\n", i, qPrintable(QString(description.text().at(int(i)))),
                        (c.faces.count + c.sides.count) / 3);
        }
        // A ray down the middle of the first drawn character picks it.
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const morvex::CharacterMesh& c = characters[i];
            if (c.faces.count == 0)
                continue;
            const QVector3D middle = (c.boundsMin + c.boundsMax) / 2;
            std::printf("ray at (%.3f, %.3f) picks character %d\n", middle.x(), middle.y(),
                        solid.characterAt({middle.x(), middle.y(), 10.0f}, {0, 0, -1}));
            break;
        }
        return mesh.triangleCount() > 0 ? 0 : 1;
    } catch (const morvex::TextError& e) {
        std::fprintf(stderr, "morvex-text-mesh-example: %s\n", e.what());
        return 1;
    }
}
