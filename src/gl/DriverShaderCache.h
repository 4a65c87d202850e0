#pragma once

// The GL driver's own disk cache of compiled shaders. Mesa maps the cache's index file into
// memory; on a full disk the file cannot be backed and the first write through the mapping
// kills the process with SIGBUS, inside the driver, before any error can be returned. So,
// before the process's first GL context (at library load, and again before the view's first
// context), the view looks at the cache's file system and, when it is nearly full, turns the
// driver's disk cache off for this process: shaders are then compiled each run, which costs
// milliseconds. A choice the user made in the environment is left alone.

#include <cstdint>
#include <string>

namespace morvex {

// Less free space than this where the cache lives turns the cache off: the index alone takes
// over a megabyte, and the compiled shaders take more.
inline constexpr std::uint64_t kMinDriverCacheFreeBytes = 16u << 20;

// The environment variable that turns Mesa's shader disk cache off.
inline constexpr const char* kDriverCacheOffVariable = "MESA_SHADER_CACHE_DISABLE";

// Where the driver would keep its cache, read from the environment as the driver reads it
// (its own variables, then XDG_CACHE_HOME, then HOME/.cache). Empty when nothing says.
std::string driverShaderCacheDir();

// Free bytes for an unprivileged writer on the file system that holds `path`, or on that of its
// nearest existing ancestor (the cache folder may not exist yet). Nothing found: the maximum.
std::uint64_t freeBytesWhere(const std::string& path);

// Turns the driver's cache off (kDriverCacheOffVariable) when freeBytesWhere(its folder) is below
// kMinDriverCacheFreeBytes, unless the environment already says whether to use it. Returns
// whether it turned the cache off. Cheap; meant to run before any GL context exists.
bool keepDriverCacheOutOfTheWay();

} // namespace morvex
