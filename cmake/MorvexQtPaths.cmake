# Where Qt looks for QML modules and plugins, relative to Qt's prefix (qtpaths6), so that an
# install into Qt's prefix lands there and an install into another prefix lays out the same
# tree (found through QML_IMPORT_PATH or QT_PLUGIN_PATH):
#   MORVEX_INSTALL_QMLDIR       e.g. lib/x86_64-linux-gnu/qt6/qml
#   MORVEX_INSTALL_PLUGINSDIR   e.g. lib/x86_64-linux-gnu/qt6/plugins
include(GNUInstallDirs)
find_program(MORVEX_QTPATHS NAMES qtpaths6 qtpaths HINTS /usr/lib/qt6/bin ${QT6_INSTALL_PREFIX}/bin)
function(morvex_qt_install_path out query fallback)
    set(path ${fallback})
    if(MORVEX_QTPATHS)
        execute_process(COMMAND ${MORVEX_QTPATHS} --query QT_INSTALL_PREFIX OUTPUT_VARIABLE prefix
                        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE r1)
        execute_process(COMMAND ${MORVEX_QTPATHS} --query ${query} OUTPUT_VARIABLE dir
                        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE r2)
        if(r1 EQUAL 0 AND r2 EQUAL 0 AND dir)
            file(RELATIVE_PATH path ${prefix} ${dir})
        endif()
    endif()
    set(${out} ${path} PARENT_SCOPE)
endfunction()
morvex_qt_install_path(qml_dir QT_INSTALL_QML ${CMAKE_INSTALL_LIBDIR}/qt6/qml)
morvex_qt_install_path(plugins_dir QT_INSTALL_PLUGINS ${CMAKE_INSTALL_LIBDIR}/qt6/plugins)
set(MORVEX_INSTALL_QMLDIR ${qml_dir} CACHE STRING "Where the QML module goes, relative to the prefix")
set(MORVEX_INSTALL_PLUGINSDIR ${plugins_dir} CACHE STRING "Qt's plugin folder, relative to the prefix")
