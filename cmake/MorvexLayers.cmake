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
