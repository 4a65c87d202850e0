/*
 * Mesh file options are an implicitly shared value: copies share one Data until a setter writes,
 * and TextView::saveMesh reads the two values out.
 */
#include <morvex/TextView.h>

namespace morvex {

class TextView::MeshFileOptions::Data : public QSharedData {
public:
    double capHeightMm = 10.0;
    std::size_t maxTriangles = 0;
};

static_assert(sizeof(TextView::MeshFileOptions) == sizeof(void*), "file options are one pointer, so fields can be added");

// A new value is a copy of one shared default, and a moved-from value stays a valid one.
TextView::MeshFileOptions::MeshFileOptions()
    : d([] {
          // Built once; every default-constructed value shares it, so making one allocates
          // nothing.
          static const QSharedDataPointer<Data> shared(new Data);
          return shared;
      }())
{
}
TextView::MeshFileOptions::MeshFileOptions(const MeshFileOptions& other) = default;
// Shares rather than steals the data, so the moved-from value still reads the same values.
TextView::MeshFileOptions::MeshFileOptions(MeshFileOptions&& other) noexcept : d(other.d) {}
TextView::MeshFileOptions& TextView::MeshFileOptions::operator=(const MeshFileOptions& other) = default;
TextView::MeshFileOptions& TextView::MeshFileOptions::operator=(MeshFileOptions&& other) noexcept
{
    // Swapping leaves the moved-from value holding this one's former data.
    d.swap(other.d);
    return *this;
}
TextView::MeshFileOptions::~MeshFileOptions() = default;

double TextView::MeshFileOptions::capHeightMm() const { return d->capHeightMm; }
// The non-const access detaches first, so a write never reaches the shared default or any other
// copy.
void TextView::MeshFileOptions::setCapHeightMm(double millimetres) { d->capHeightMm = millimetres; }
std::size_t TextView::MeshFileOptions::maxTriangles() const { return d->maxTriangles; }
void TextView::MeshFileOptions::setMaxTriangles(std::size_t triangles) { d->maxTriangles = triangles; }

bool TextView::MeshFileOptions::operator==(const MeshFileOptions& other) const
{
    // The same data is equal at once; otherwise both fields are compared by value.
    return d == other.d || (d->capHeightMm == other.d->capHeightMm && d->maxTriangles == other.d->maxTriangles);
}

} // namespace morvex
