// Builds text in every installed font family, flat and bevelled, and checks every glyph solid
// the way the tests and the text fuzzer do (MeshSoundness.h): closed, 2-manifold, wound
// outward, with no zero-area triangle, its back on the text's back plane and its front at the
// depth asked. A glyph that cannot be made is a failure too. Prints one line per family and a
// summary; exits 1 when a family fails. bench/font-sweep.sh runs it.
//   morvex-font-sweep [--family NAME]... [--characters N] [--jobs N] [--verbose]
//     --family      sweep only these families (default: every installed one)
//     --characters  how many of each face's own characters to use, spread over all it has (160)
//     --jobs        families swept at once, on threads of their own (2)
//     --verbose     also name every family that passed
// Each family gets a mixed text in the family (other faces fill in what it lacks) and a sample
// of its own characters in its own face alone.

#include "MeshSoundness.h"
#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/FontResolver.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace morvex;

struct Profile {
    const char* name;
    double size;
    double depth;
    int segments;
};

// Flat; the thin chamfer that once failed a glyph in seven families; a round bevel; and the
// large ones that crossed their rings in ordinary letters.
const Profile kProfiles[] = {
    {"flat", 0.0, 0.0, 1},
    {"chamfer 0.02", 0.02, 0.02, 1},
    {"round 0.05", 0.05, 0.05, 4},
    {"bevel 0.1/0.05", 0.1, 0.05, 2},
    {"bevel 0.2/0.1", 0.2, 0.1, 3},
};
constexpr double kDepth = 0.3;

const QString kMixedText = QStringLiteral("Hello, World! Morvex 0123456789\n"
                                          "$&@%?!g W R y j i ÄÖÜ äöü ß é ç ñ\n"
                                          "Ωλφ Жизнь ﬁ ✓ → € ¥ (1/2) «quote»");

// Up to `count` of the face's own characters, spread evenly over all it has, in lines.
QString ownCharacters(const QRawFont& face, int count)
{
    std::vector<char32_t> all;
    for (char32_t c = 0x21; c < 0x30000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_NotAssigned ||
            category == QChar::Other_PrivateUse || category == QChar::Other_Surrogate ||
            category == QChar::Separator_Space || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            continue;
        if (face.supportsCharacter(c))
            all.push_back(c);
    }
    QString text;
    const std::size_t take = std::min<std::size_t>(all.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < take; ++i) {
        const char32_t c = all[i * all.size() / take];
        text += QString::fromUcs4(&c, 1);
        if (i % 32 == 31)
            text += QLatin1Char('\n');
        else
            text += QLatin1Char(' ');
    }
    return text;
}

struct FamilyResult {
    std::vector<std::string> problems;
};

std::string codes(const QString& characters)
{
    std::string out;
    for (const char32_t c : characters.toUcs4()) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

// What is wrong with one glyph solid of a text `depth` em deep.
std::string glyphProblem(const TextMesh& mesh, double depth)
{
    std::string problem = test::solidProblem(mesh);
    if (!problem.empty())
        return problem;
    const float half = static_cast<float>(0.5 * depth);
    if (mesh.boundsMin.z() != -half || mesh.boundsMax.z() != half)
        return "z from " + std::to_string(mesh.boundsMin.z()) + " to " + std::to_string(mesh.boundsMax.z()) +
               ", not " + std::to_string(-half) + " to " + std::to_string(half);
    return {};
}

void sweepText(const TextShape& shape, const QRawFont* face, const char* what, const Profile& profile,
               FamilyResult& result)
{
    const auto build = [&](const TextShape& s, GlyphFailures failures) {
        return face ? buildTextGeometry(s, *face, {}, failures) : buildTextGeometry(s, {}, failures);
    };
    const std::string where = std::string(what) + ", " + profile.name + ": ";
    TextGeometry geometry;
    try {
        geometry = build(shape, GlyphFailures::Skip);
    } catch (const GeometryError& e) {
        result.problems.push_back(where + e.what());
        return;
    }
    for (int first : geometry.skippedCharacters) {
        // Again alone, for the error itself.
        TextShape one = shape;
        one.text = shape.text.mid(first, shape.text.at(first).isHighSurrogate() ? 2 : 1);
        std::string why = "left out";
        try {
            build(one, GlyphFailures::Throw);
        } catch (const GeometryError& e) {
            why = e.what();
        }
        result.problems.push_back(where + codes(one.text) + ": " + why);
    }
    std::unordered_set<const GlyphMesh*> checked;
    for (const GlyphPlacement& p : geometry.placements) {
        if (!checked.insert(p.mesh.get()).second)
            continue;
        const std::string problem = glyphProblem(p.mesh->mesh, shape.extrusion);
        if (!problem.empty())
            result.problems.push_back(where + codes(shape.text.mid(p.firstCharacter, std::max(p.characterCount, 1))) +
                                      ": " + problem);
    }
}

FamilyResult sweepFamily(const QString& family, int characters)
{
    FamilyResult result;
    FontRequest request;
    request.family = family;
    ResolvedFont resolved;
    try {
        resolved = resolveFont(request);
    } catch (const GeometryError& e) {
        result.problems.push_back(std::string("font: ") + e.what());
        return result;
    }
    const QString own = ownCharacters(resolved.rawFont, characters);
    for (const Profile& profile : kProfiles) {
        TextShape shape;
        shape.font = request;
        shape.extrusion = kDepth;
        shape.profile.bevelSize = profile.size;
        shape.profile.bevelDepth = profile.depth;
        shape.profile.bevelSegments = profile.segments;
        shape.text = kMixedText;
        sweepText(shape, nullptr, "mixed text", profile, result);
        if (!own.isEmpty()) {
            shape.text = own;
            sweepText(shape, &resolved.rawFont, "own characters", profile, result);
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList families;
    int characters = 160;
    int jobs = 2;
    bool verbose = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--family") && i + 1 < args.size()) {
            families << args[++i];
        } else if (args[i] == QLatin1String("--characters") && i + 1 < args.size()) {
            characters = args[++i].toInt();
        } else if (args[i] == QLatin1String("--jobs") && i + 1 < args.size()) {
            jobs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--verbose")) {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: morvex-font-sweep [--family NAME]... [--characters N] [--jobs N] [--verbose]\n");
            return 2;
        }
    }
    if (families.isEmpty()) {
        for (const QString& family : QFontDatabase::families()) {
            if (!QFontDatabase::isPrivateFamily(family))
                families << family;
        }
    }

    // Families are swept on `jobs` threads and reported in order as soon as each is done.
    std::vector<std::unique_ptr<FamilyResult>> results(static_cast<std::size_t>(families.size()));
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    qsizetype reported = 0;
    int passed = 0;
    int failed = 0;
    const auto work = [&] {
        for (qsizetype i = next++; i < families.size(); i = next++) {
            auto result = std::make_unique<FamilyResult>(sweepFamily(families[i], characters));
            const std::lock_guard lock(mutex);
            results[static_cast<std::size_t>(i)] = std::move(result);
            for (; reported < families.size() && results[static_cast<std::size_t>(reported)]; ++reported) {
                const FamilyResult& done = *results[static_cast<std::size_t>(reported)];
                const QString& family = families[reported];
                if (done.problems.empty()) {
                    ++passed;
                    if (verbose)
                        std::printf("PASS %s\n", qPrintable(family));
                } else {
                    ++failed;
                    std::printf("FAIL %s: %zu problems\n", qPrintable(family), done.problems.size());
                    for (const std::string& problem : done.problems)
                        std::printf("    %s\n", problem.c_str());
                }
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int j = 0; j < jobs; ++j) {
        threads.emplace_back(QThread::create(work));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        thread->wait();
    std::printf("%d families: %d passed, %d failed\n", passed + failed, passed, failed);
    return failed == 0 ? 0 : 1;
}
