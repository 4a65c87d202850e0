# Layers: each folder under src/ is one layer, built as its own target. Its files include each
# other and the layers below it by folder-qualified paths ("geometry/TextGeometry.h"), and a
# target sees only the folders of the layers it links: every layer's include root is a folder
# of its own in the build tree holding one link, to that layer's source folder. An include of a
# layer that is not a dependency is a compile error.
#
# morvex_layer_includes(TARGET FOLDER) makes src/FOLDER reachable as "FOLDER/..." for TARGET and
# for every target that links it.
function(morvex_layer_includes target folder)
    string(REPLACE "/" "_" key "${folder}")
    set(root ${PROJECT_BINARY_DIR}/layers/${key})
    set(link ${root}/${folder})
    if(NOT EXISTS ${link})
        get_filename_component(parent ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
    else()
        target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
    endif()
endfunction()

# Each layer's code is compiled once and linked into exactly one installed shared library:
#   libmorvex-text   base (headers), model, geometry, export, text
#   libmorvex-core   scene, viewcore, gl: what the widget and the QML item share
#   libmorvex-view   widget
# morvex_add_layer(NAME FOLDER folder LIBRARY shared-target SOURCES src... [DEPENDS lib...]
#                  [PRIVATE_DEPENDS lib...])
# compiles the sources once, position-independent, as the object library NAME_objects, which
# goes into the shared library. NAME itself is what everything else links (programs, plugins,
# tests, benchmarks, higher layers): the layer's headers ("FOLDER/..."), and its code through
# that shared library, so no program, plugin or test carries a copy of it. DEPENDS are the
# layers and libraries the layer's headers use; PRIVATE_DEPENDS those only its sources use.
# With MORVEX_FUZZ (model and geometry alone, instrumented for the fuzzers) NAME is a static
# library instead.
function(morvex_add_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 L "" "FOLDER;LIBRARY" "SOURCES;DEPENDS;PRIVATE_DEPENDS")
    if(L_UNPARSED_ARGUMENTS OR NOT L_FOLDER OR NOT L_SOURCES)
        message(FATAL_ERROR "morvex_add_layer(${name}): FOLDER and SOURCES are required (${L_UNPARSED_ARGUMENTS})")
    endif()
    if(MORVEX_FUZZ)
        add_library(${name} STATIC ${L_SOURCES})
        morvex_layer_includes(${name} ${L_FOLDER})
        target_link_libraries(${name} PUBLIC ${L_DEPENDS} PRIVATE ${L_PRIVATE_DEPENDS})
        return()
    endif()
    if(NOT L_LIBRARY)
        message(FATAL_ERROR "morvex_add_layer(${name}): name the shared library it goes into (LIBRARY)")
    endif()
    # The object library sees the layers below through their object libraries: usage
    # requirements only, never their objects, which are their own shared library's.
    set(object_deps)
    foreach(dep IN LISTS L_DEPENDS)
        if(TARGET ${dep}_objects)
            list(APPEND object_deps ${dep}_objects)
        else()
            list(APPEND object_deps ${dep})
        endif()
    endforeach()
    add_library(${name}_objects OBJECT ${L_SOURCES})
    morvex_layer_includes(${name}_objects ${L_FOLDER})
    set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Calls inside a library bind to its own functions; what it exports is the version script's
    # business (morvex_shared_library).
    target_compile_options(${name}_objects PRIVATE -fno-semantic-interposition)
    target_link_libraries(${name}_objects PUBLIC ${object_deps} PRIVATE ${L_PRIVATE_DEPENDS})
    target_link_libraries(${L_LIBRARY} PRIVATE ${name}_objects)

    add_library(${name} INTERFACE)
    morvex_layer_includes(${name} ${L_FOLDER})
    target_link_libraries(${name} INTERFACE ${L_LIBRARY} ${L_DEPENDS})
endfunction()

# morvex_shared_library(TARGET OUTPUT_NAME name NODE version-node [PUBLIC pattern...])
# An installed shared library, made of the layers that name it (morvex_add_layer). This is the
# one place that decides what a library or plugin exports, by a linker version script:
#   NODE_<major>              the public API: the PUBLIC patterns (demangled C++ names, with
#                             wildcards, e.g. "morvex::TextSolid::*", or exact in quotes) and the type information
#                             and vtables of the PUBLIC_TYPES
#   MORVEX_PRIVATE_<major>    every other morvex:: symbol, for the project's own programs,
#                             plugins, tests and tools; no compatibility promised
# and nothing else: copies of third-party code (templates, header-only libraries) stay inside.
# Symbols are compiled with default visibility, so this script is the only filter.
# morvex_plugin_symbols(TARGET): a Qt plugin, which exports only what Qt looks it up by.
function(morvex_shared_library target)
    cmake_parse_arguments(PARSE_ARGV 1 S "" "OUTPUT_NAME;NODE" "PUBLIC;PUBLIC_TYPES")
    add_library(${target} SHARED)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${S_OUTPUT_NAME}
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        # The project's libraries find each other beside themselves, wherever they are installed.
        BUILD_RPATH "$ORIGIN"
        INSTALL_RPATH "$ORIGIN"
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    )
    set(public "")
    foreach(pattern IN LISTS S_PUBLIC)
        string(APPEND public "      ${pattern};\n")
    endforeach()
    set(public_types "")
    foreach(type IN LISTS S_PUBLIC_TYPES)
        string(LENGTH "${type}" length)
        foreach(prefix _ZTI _ZTS _ZTV)
            string(APPEND public_types "    ${prefix}N6morvex${length}${type}E*;\n")
        endforeach()
    endforeach()
    set(major ${PROJECT_VERSION_MAJOR})
    set(public_node "")
    if(public OR public_types)
        set(public_node "${S_NODE}_${major} {\n  global:\n    extern \"C++\" {\n${public}    };\n${public_types}};\n")
    endif()
    # Where patterns of two nodes match one symbol, the later node wins: the public one.
    set(script ${PROJECT_BINARY_DIR}/symbols/lib${S_OUTPUT_NAME}.map)
    file(CONFIGURE OUTPUT ${script} @ONLY CONTENT [=[
/* Generated by morvex_shared_library (cmake/MorvexLayers.cmake). */
MORVEX_PRIVATE_@major@ {
  global:
    extern "C++" {
      morvex::*;
    };
    /* type information, vtables, VTTs, guard variables, thread-local wrappers of morvex:: names */
    _ZTIN6morvex*; _ZTSN6morvex*; _ZTVN6morvex*; _ZTTN6morvex*;
    _ZGVN6morvex*; _ZGVZN6morvex*; _ZZN6morvex*; _ZTHN6morvex*; _ZTWN6morvex*;
  local: *;
};
@public_node@]=])
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--version-script=${script})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

function(morvex_plugin_symbols target)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
    )
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()

# The RPATH of a program or plugin installed in <prefix>/<dir> that finds the project's libraries
# in <prefix>/<libdir>, wherever the prefix is.
function(morvex_install_rpath target dir)
    include(GNUInstallDirs)
    file(RELATIVE_PATH to_lib ${CMAKE_INSTALL_PREFIX}/${dir} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_lib}")
endfunction()
