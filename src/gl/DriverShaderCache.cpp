#include "gl/DriverShaderCache.h"

#include <QtGlobal>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include <sys/statvfs.h>

namespace morvex {
namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string driverShaderCacheDir()
{
    for (const char* own : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
        if (std::string dir = environment(own); !dir.empty())
            return dir;
    if (std::string xdg = environment("XDG_CACHE_HOME"); !xdg.empty() && xdg.front() == '/')
        return xdg + "/mesa_shader_cache";
    if (std::string home = environment("HOME"); !home.empty())
        return home + "/.cache/mesa_shader_cache";
    return {};
}

std::uint64_t freeBytesWhere(const std::string& path)
{
    std::string probe = path;
    while (!probe.empty()) {
        struct statvfs fs {};
        if (::statvfs(probe.c_str(), &fs) == 0)
            return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
        if ((errno != ENOENT && errno != ENOTDIR) || probe == "/")
            break; // not ours to look at: the driver finds out for itself
        // The parent: "/a/b" -> "/a", "/a" -> "/", "a" -> "" (a relative path: nothing said).
        const std::size_t slash = probe.find_last_of('/');
        probe = slash == std::string::npos ? std::string() : probe.substr(0, std::max<std::size_t>(slash, 1));
    }
    return std::numeric_limits<std::uint64_t>::max();
}

bool keepDriverCacheOutOfTheWay()
{
    for (const char* said : {kDriverCacheOffVariable, "MESA_GLSL_CACHE_DISABLE"})
        if (std::getenv(said))
            return false;
    const std::string dir = driverShaderCacheDir();
    if (dir.empty() || freeBytesWhere(dir) >= kMinDriverCacheFreeBytes)
        return false;
    return ::setenv(kDriverCacheOffVariable, "true", 0) == 0;
}

namespace {
// At load, before the application's first GL context: Qt's X11 platform may set up GLX (and with
// it the driver and its cache) before any view exists.
void atLoad() { keepDriverCacheOutOfTheWay(); }
Q_CONSTRUCTOR_FUNCTION(atLoad)
} // namespace

} // namespace morvex
