// One Morvex::Text build in a process of its own, as a program that builds a text once and
// exits would: the yardstick for what morvex-text3d spends writing the same text (see
// bench/export/write-cost.sh). Prints the triangle count.
//   morvex-build-once TEXT

#include <morvex/Text.h>

#include <QFont>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvex-build-once TEXT\n");
        return 2;
    }
    morvex::TextDescription description;
    description.setText(QString::fromUtf8(argv[1]).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    QFont font(QStringLiteral("Lato"));
    font.setWeight(QFont::Black);
    description.setFont(font);
    const morvex::TextSolid solid = morvex::buildText(description);
    std::printf("%zu triangles\n", static_cast<std::size_t>(solid.mesh().triangleCount()));
    return 0;
}
