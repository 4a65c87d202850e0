// libFuzzer target for text to mesh: any text, in any of a few installed faces (and one
// that is not installed), flat or bevelled, becomes sound geometry. A shape out of its limits
// is refused by validateShape with a GeometryError, which is fine; a GeometryError from a
// shape within them is a failure, since some font draws every text (as a box at worst). Any
// exception ends in std::terminate, which the fuzzer reports as a crash, as do the checks below
// and a text over its CPU budget (budgetOf); a build that never returns is reported through
// -timeout, a greedy one through -rss_limit_mb.
//
// What is checked is what the view draws and files hold: the placements, and each distinct
// glyph mesh once, with the checks the tests use (MeshSoundness.h): closed, 2-manifold, wound
// outward, no zero-area triangle, its back on -depth/2 and its front on +depth/2.
// The flattened mesh (export) is checked too while it is small; a long text of complex glyphs
// flattens to tens of millions of vertices, and copying those under the sanitizers would
// measure the size of the output, which is linear by construction, not the geometry's cost.
// The input format is in TextFuzzInput.h.

#include "MeshSoundness.h"
#include "TextFuzzInput.h"
#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/ShapeValidation.h"

#include <QGuiApplication>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_set>

namespace {

using namespace morvex;

// Largest flattened mesh also built and checked, in vertices (about 6 MB).
constexpr std::size_t kMaxFlattenedVertices = std::size_t{1} << 18;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void fail(const TextShape& shape, const std::string& what)
{
    std::fprintf(stderr, "text_mesh_fuzzer: a text of %lld UTF-16 units in \"%s\" (bevel %g/%g em, %d segments): %s\n",
                 static_cast<long long>(shape.text.size()), qPrintable(shape.font.family), shape.profile.bevelSize,
                 shape.profile.bevelDepth, shape.profile.bevelSegments, what.c_str());
    std::abort();
}

// A glyph solid is what files and the view rely on: closed, 2-manifold, wound outward, and
// as deep as asked. A text of no depth makes flat solids, whose caps meet.
void checkSolid(const TextMesh& mesh, const TextShape& shape, int firstCharacter)
{
    const std::string where = "the solid of character " + std::to_string(firstCharacter) + ": ";
    if (!(shape.extrusion > 0.0)) {
        const std::string problem = test::closedManifoldProblem(mesh, test::EdgeSharing::EvenPerDirection);
        if (!problem.empty())
            fail(shape, where + problem);
        return;
    }
    const std::string problem = test::solidProblem(mesh);
    if (!problem.empty())
        fail(shape, where + problem);
    const float half = static_cast<float>(0.5 * shape.extrusion);
    if (mesh.boundsMin.z() != -half || mesh.boundsMax.z() != half)
        fail(shape, where + "spans z " + std::to_string(mesh.boundsMin.z()) + ".." + std::to_string(mesh.boundsMax.z()) +
                        " in a text " + std::to_string(shape.extrusion) + " em deep");
}

bool finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool within(const QVector3D& v, const QVector3D& lo, const QVector3D& hi, float slack)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (!(v[axis] >= lo[axis] - slack && v[axis] <= hi[axis] + slack))
            return false;
    }
    return true;
}

float slackOf(const QVector3D& lo, const QVector3D& hi)
{
    return 1e-3f * (1.0f + (hi - lo).length());
}

// Triangles within the vertices, caps before sides, every vertex finite and inside the bounds,
// normals of unit length.
void checkMesh(const TextMesh& mesh)
{
    check(mesh.indices.size() % 3 == 0);
    check(mesh.faceIndexCount <= mesh.indices.size() && mesh.faceIndexCount % 3 == 0);
    for (std::uint32_t index : mesh.indices)
        check(index < mesh.vertices.size());
    if (mesh.vertices.empty())
        return;
    check(finite(mesh.boundsMin) && finite(mesh.boundsMax));
    const float slack = slackOf(mesh.boundsMin, mesh.boundsMax);
    for (const MeshVertex& v : mesh.vertices) {
        check(finite(v.position) && finite(v.normal));
        check(within(v.position, mesh.boundsMin, mesh.boundsMax, slack));
        check(std::abs(v.normal.length() - 1.0f) < 1e-2f);
    }
}

// Every placement draws a sound, non-empty mesh at a finite offset inside the geometry's
// bounds, and names characters of the text.
// Returns the vertices of the distinct meshes.
std::size_t checkGeometry(const TextGeometry& geometry, const TextShape& shape)
{
    const qsizetype textLength = shape.text.size();
    if (geometry.empty())
        return 0;
    check(finite(geometry.boundsMin) && finite(geometry.boundsMax));
    const float slack = slackOf(geometry.boundsMin, geometry.boundsMax);
    std::unordered_set<const GlyphMesh*> checked;
    std::size_t vertices = 0;
    for (const GlyphPlacement& p : geometry.placements) {
        check(p.mesh && !p.mesh->mesh.empty());
        check(std::isfinite(p.dx) && std::isfinite(p.dy));
        check(p.firstCharacter >= 0 && p.characterCount >= 0 && p.firstCharacter + p.characterCount <= textLength);
        if (checked.insert(p.mesh.get()).second) {
            checkMesh(p.mesh->mesh);
            checkSolid(p.mesh->mesh, shape, p.firstCharacter);
            vertices += p.mesh->mesh.vertices.size();
        }
        const QVector3D offset(static_cast<float>(p.dx), static_cast<float>(p.dy), 0.0f);
        check(within(p.mesh->mesh.boundsMin + offset, geometry.boundsMin, geometry.boundsMax, slack));
        check(within(p.mesh->mesh.boundsMax + offset, geometry.boundsMin, geometry.boundsMax, slack));
    }
    return vertices;
}

// This thread's CPU time: unlike the wall clock, other work on the machine does not add to it.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct Cost {
    double seconds = 0.0;          // building, not checking
    std::size_t meshVertices = 0;  // of the distinct glyph meshes: what was built, not placed
    // What was built, so that a build with every cache emptied can be held against it.
    std::size_t placements = 0;
    std::size_t vertices = 0;
    QVector3D boundsMin, boundsMax;
};

enum class Checks { Made, Skipped };

// Builds the text and, unless told they were made already, checks what it built.
Cost buildAndCheck(const TextShape& shape, Checks checks = Checks::Made)
{
    Cost cost;
    double start = threadCpuSeconds();
    TextGeometry geometry;
    try {
        geometry = buildTextGeometry(shape);
    } catch (const NoFontError&) {
        return cost;  // a machine without fonts: nothing to draw with
    } catch (const GeometryError& e) {
        fail(shape, std::string("no geometry: ") + e.what());
    }
    cost.seconds += threadCpuSeconds() - start;
    cost.placements = geometry.placements.size();
    cost.vertices = geometry.vertexCount();
    cost.boundsMin = geometry.boundsMin;
    cost.boundsMax = geometry.boundsMax;
    if (checks == Checks::Made) {
        cost.meshVertices = checkGeometry(geometry, shape);
    } else {
        std::unordered_set<const GlyphMesh*> counted;
        for (const GlyphPlacement& p : geometry.placements) {
            if (counted.insert(p.mesh.get()).second)
                cost.meshVertices += p.mesh->mesh.vertices.size();
        }
    }
    if (geometry.vertexCount() <= kMaxFlattenedVertices) {
        start = threadCpuSeconds();
        const TextMesh flat = geometry.flatten();
        cost.seconds += threadCpuSeconds() - start;
        if (checks == Checks::Made)
            checkMesh(flat);
    }
    return cost;
}

// A text may cost CPU in proportion to its length and to the meshes it makes, and no more,
// so that a short input that is slow (2,000 marks on one letter once took over a second here)
// fails as surely as a long one, while many different glyphs, which are slow to make, still
// pass. The rates are eight times the optimised build's own: a 1 MB text in 10 s, and about
// 2 us per vertex of the distinct meshes (at most 0.9 us measured, for merged clusters crossed
// by bars); the factor covers the sanitizers and the coverage counters. A bevelled vertex costs
// more: rings offset and stitched, and a solid whose bevel does not fit built again at smaller
// bevels (about 1.8 us per vertex where bevels fit, 4.9 us where most letters' bevels shrink,
// 0.06-0.1 em on bold Latin letters, and 12 us for one solid that an underline and a strike
// merge from a row of boxes, whose 0.5 em bevel of 8 segments is halved down to a few
// hundredths: found-crash-c5c397c2, 1.6 s optimised and 6.4 to 7.2 s here).
constexpr double kBaseCpuSeconds = 0.25;
constexpr double kCpuSecondsPerUnit = 8.0 * 10.0 / (1 << 20);
constexpr double kCpuSecondsPerMeshVertex = 8.0 * 2e-6;
constexpr double kCpuSecondsPerBevelledVertex = 8.0 * 15e-6;

double budgetOf(const TextShape& shape, const Cost& cost)
{
    const double perVertex =
        shape.extrusionProfile().bevelled() ? kCpuSecondsPerBevelledVertex : kCpuSecondsPerMeshVertex;
    return kBaseCpuSeconds + kCpuSecondsPerUnit * static_cast<double>(shape.text.size()) +
           perVertex * static_cast<double>(cost.meshVertices);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Glyphs and shaping need a GUI application, not a screen. It gets arguments of its own,
    // so that it takes none of the fuzzer's, and lives until the process ends.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "text_mesh_fuzzer";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool printCost = qEnvironmentVariableIntValue("MORVEX_TEXT_FUZZ_COST") != 0;
    const TextShape shape = fuzz::decodeTextInput(data, size);
    try {
        validateShape(shape, "text_mesh_fuzzer");
    } catch (const GeometryError&) {
        return 0;  // refused before any work, with a message: fine
    }
    Cost cost = buildAndCheck(shape);
    if (cost.seconds > budgetOf(shape, cost)) {
        // The first use of a face or of a script's font fallback costs Qt a search of the
        // installed fonts, which is not the geometry's cost: judge a second build, with Qt's
        // fonts found and every cache of ours emptied. Its result was checked the first time,
        // and checking it again would only spend the input's wall-clock limit.
        clearTextCaches();
        const Cost rebuilt = buildAndCheck(shape, Checks::Skipped);
        // Caches may make a build cheaper, never different.
        if (rebuilt.placements != cost.placements || rebuilt.vertices != cost.vertices ||
            rebuilt.boundsMin != cost.boundsMin || rebuilt.boundsMax != cost.boundsMax)
            fail(shape, "built with every cache emptied it has " + std::to_string(rebuilt.placements) + " placements and " +
                            std::to_string(rebuilt.vertices) + " vertices, with the caches as they were " +
                            std::to_string(cost.placements) + " and " + std::to_string(cost.vertices));
        cost = rebuilt;
    }
    const double budget = budgetOf(shape, cost);
    if (printCost)
        std::fprintf(stderr, "text_mesh_fuzzer: %lld units, %zu mesh vertices in %.3f s of CPU (%.0f%% of the budget)\n",
                     static_cast<long long>(shape.text.size()), cost.meshVertices, cost.seconds,
                     100.0 * cost.seconds / budget);
    if (cost.seconds > budget) {
        std::fprintf(stderr,
                     "text_mesh_fuzzer: a text of %lld UTF-16 units in \"%s\" made %zu mesh vertices in %.3f s of "
                     "CPU, over its budget of %.3f s\n",
                     static_cast<long long>(shape.text.size()), qPrintable(shape.font.family), cost.meshVertices,
                     cost.seconds, budget);
        std::abort();
    }
    return 0;
}
