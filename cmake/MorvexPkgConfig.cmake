# pkg-config files that still work after `cmake --install --prefix P` or a copy of the tree:
# the prefix is found from the .pc file's own place (${pcfiledir}), which lies in
# <prefix>/<libdir>/pkgconfig, so it is as many ".." above as libdir has parts, plus one.
include_guard(GLOBAL)
include(GNUInstallDirs)

# Configures `input` to `output` with @MORVEX_PC_PREFIX@ set to a prefix relative to the
# installed file, or to the absolute install prefix where libdir itself is absolute.
function(morvex_configure_pkgconfig input output)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(MORVEX_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    else()
        string(REGEX REPLACE "/+$" "" libdir "${CMAKE_INSTALL_LIBDIR}")
        string(REPLACE "/" ";" parts "${libdir}")
        set(MORVEX_PC_PREFIX "\${pcfiledir}/..")
        foreach(part IN LISTS parts)
            if(NOT part STREQUAL "" AND NOT part STREQUAL ".")
                string(APPEND MORVEX_PC_PREFIX "/..")
            endif()
        endforeach()
    endif()
    configure_file("${input}" "${output}" @ONLY)
endfunction()
