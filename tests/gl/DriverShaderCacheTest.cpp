// Where the GL driver keeps its shader cache, and when the view turns it off. The full-disk run
// itself is tests/widget/full-shader-cache.sh.

#include "gl/DriverShaderCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace morvex {
namespace {

// Sets the variables named for its lifetime (nullopt: unset), then puts back what was there.
class ScopedEnvironment {
public:
    // Records each variable's current value before overwriting it. An absent variable is recorded
    // as nullopt, so the destructor removes it again.
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    // Restores every variable the constructor touched, either setting it back or unsetting it.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved)
            set(name, value);
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value)
    {
        // The 1 tells setenv to overwrite an existing value.
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(DriverShaderCacheTest, TheCacheFolderIsReadAsTheDriverReadsIt)
{
    const std::optional<std::string> unset;
    struct Row {
        const char* name;
        std::optional<std::string> own, older, xdg, home;
        std::string expected;
    };
    // The order tested is: MESA_SHADER_CACHE_DIR, then MESA_GLSL_CACHE_DIR, then XDG_CACHE_HOME
    // plus "/mesa_shader_cache" (only if it is absolute), then HOME plus
    // "/.cache/mesa_shader_cache". An empty string means none of these is set.
    const Row rows[] = {
        {"the driver's own variable first", "/a/own", "/a/older", "/a/xdg", "/a/home", "/a/own"},
        {"its older name next", unset, "/a/older", "/a/xdg", "/a/home", "/a/older"},
        {"then the XDG cache", unset, unset, "/a/xdg", "/a/home", "/a/xdg/mesa_shader_cache"},
        {"a relative XDG cache is ignored", unset, unset, "rel", "/a/home", "/a/home/.cache/mesa_shader_cache"},
        {"then the home folder", unset, unset, unset, "/a/home", "/a/home/.cache/mesa_shader_cache"},
        {"nothing said", unset, unset, unset, unset, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row's variables last only for that loop iteration, so the next row starts from the
        // real environment again.
        const ScopedEnvironment env({{"MESA_SHADER_CACHE_DIR", row.own},
                                     {"MESA_GLSL_CACHE_DIR", row.older},
                                     {"XDG_CACHE_HOME", row.xdg},
                                     {"HOME", row.home}});
        EXPECT_EQ(driverShaderCacheDir(), row.expected);
    }
}

TEST(DriverShaderCacheTest, FreeSpaceOfAFolderNotYetMadeIsItsParentsFileSystems)
{
    const std::uint64_t root = freeBytesWhere("/");
    // The maximum value is what a path with no answer gets, as the relative-path check shows, so
    // the root must give a real figure.
    EXPECT_LT(root, std::numeric_limits<std::uint64_t>::max());
    // The same file system: allow for other writers between the two calls.
    const std::uint64_t missing = freeBytesWhere("/no-such-folder/mesa_shader_cache");
    // A missing folder is measured on the file system of its nearest existing parent. The 64 MiB
    // tolerance allows for other writers between the two calls.
    EXPECT_NEAR(static_cast<double>(missing), static_cast<double>(root), 64.0 * 1024 * 1024);
    EXPECT_EQ(freeBytesWhere("relative/folder"), std::numeric_limits<std::uint64_t>::max());
}

TEST(DriverShaderCacheTest, AChoiceInTheEnvironmentIsLeftAlone)
{
    const std::optional<std::string> unset;
    // Setting either disable variable, even to "false", counts as a choice already made.
    // keepDriverCacheOutOfTheWay must then return false and leave that variable's value as it was.
    for (const char* said : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
        SCOPED_TRACE(said);
        std::map<std::string, std::optional<std::string>> values = {{"MESA_SHADER_CACHE_DISABLE", unset},
                                                                     {"MESA_GLSL_CACHE_DISABLE", unset},
                                                                     {"MESA_SHADER_CACHE_DIR", std::string("/")}};
        values[said] = std::string("false");
        const ScopedEnvironment env(values);
        EXPECT_FALSE(keepDriverCacheOutOfTheWay());
        EXPECT_STREQ(std::getenv(said), "false");
    }
    // With room to spare (the root file system of a test machine), the cache stays on.
    const ScopedEnvironment env({{"MESA_SHADER_CACHE_DISABLE", unset},
                                 {"MESA_GLSL_CACHE_DISABLE", unset},
                                 {"MESA_SHADER_CACHE_DIR", std::string("/")}});
    // This part is checked only when the root has at least kMinDriverCacheFreeBytes free;
    // otherwise it is skipped without failing.
    if (freeBytesWhere("/") >= kMinDriverCacheFreeBytes) {
        EXPECT_FALSE(keepDriverCacheOutOfTheWay());
        // Having enough space must not cause the disable variable to be set.
        EXPECT_EQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), nullptr);
    }
}

} // namespace
} // namespace morvex
