# Precompiled headers: the standard and Qt headers most sources include, as deep into Qt as
# the target links (a library of plain C++ gets no Qt headers, one below the widgets no
# widget headers), and GoogleTest for the test programs. Only library headers, in angle
# brackets, so that a clone in another folder makes the same header and reuses its objects.
# The ones past the basics are those a compile-time trace of the whole build found parsed
# again by the most units: Qt's file, folder and thread headers with the <filesystem> and
# <future> they pull in, key events and text cursors, and the test helpers.
set(SUITE_PCH_STD <algorithm> <cstdint> <cstring> <functional> <memory> <optional> <string>
    <string_view> <utility> <vector>)
set(SUITE_PCH_CORE <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QObject> <QString>
    <QThread> <QTimer> <filesystem>)
set(SUITE_PCH_GUI <QImage> <QKeyEvent> <QPainter> <QTextCursor>)
set(SUITE_PCH_WIDGETS <QApplication> <QLabel> <QPushButton> <QTreeWidget> <QWidget>)

# Records on a target the highest Qt module it links, directly or through our libraries:
# 0 none, 1 Core, 2 Gui, 3 Widgets.
function(suite_qt_level target)
    set(level 0)
    foreach(dep ${ARGN})
        set(l 0)
        if(dep STREQUAL "Qt6::Widgets")
            set(l 3)
        elseif(dep STREQUAL "Qt6::Gui")
            set(l 2)
        elseif(dep MATCHES "^Qt6::")
            set(l 1)
        elseif(TARGET ${dep})
            get_target_property(l ${dep} SUITE_QT_LEVEL)
            if(NOT l)
                set(l 0)
            endif()
        endif()
        if(l GREATER level)
            set(level ${l})
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES SUITE_QT_LEVEL ${level})
endfunction()

# Gives a target with several sources its precompiled header; EXTRA adds headers of its own.
# FROM names a target built with the same flags whose header this one takes, when it would
# make the same one: each header made costs as much as a unit of its own.
function(suite_precompile target)
    cmake_parse_arguments(A "" "FROM" "EXTRA" ${ARGN})
    if(NOT SUITE_PCH)
        return()
    endif()
    if(A_FROM)
        target_precompile_headers(${target} REUSE_FROM ${A_FROM})
        return()
    endif()
    get_target_property(level ${target} SUITE_QT_LEVEL)
    set(headers ${SUITE_PCH_STD})
    if(level GREATER_EQUAL 1)
        list(APPEND headers ${SUITE_PCH_CORE})
    endif()
    if(level GREATER_EQUAL 2)
        list(APPEND headers ${SUITE_PCH_GUI})
    endif()
    if(level GREATER_EQUAL 3)
        list(APPEND headers ${SUITE_PCH_WIDGETS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers} ${A_EXTRA})
endfunction()

# One static library per folder: every .cpp and .h of the folder, no hand-kept lists. DEPS
# are the folders below it that it uses; a check program links every object of the library
# with those alone, so that a call into a folder not below it fails to link.
# PCH_FROM is suite_precompile's FROM.
function(suite_library name)
    cmake_parse_arguments(A "" "PCH_FROM" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(cpps ${srcs})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(NOT cpps)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} has no sources for ${name}")
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    suite_qt_level(${name} ${A_DEPS})
    suite_precompile(${name} FROM ${A_PCH_FROM})
    add_executable(${name}_layer_check ${PROJECT_SOURCE_DIR}/cmake/LayerCheck.cpp)
    set_target_properties(${name}_layer_check PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()

# suite_program_path(MACRO TARGET): test sources that name MACRO get the path of the
# program TARGET in it, and their test program is built after TARGET. Only those sources:
# an absolute path on every command line would keep a clone in another folder from
# reusing the cached objects. A source that starts to name it takes it from the next
# cmake run.
function(suite_program_path macro target)
    set_property(GLOBAL APPEND PROPERTY SUITE_PROGRAM_PATHS "${macro}=${target}")
endfunction()

# One test program per folder, one CTest test per test suite (cmake/SuiteTestList.cmake
# labels them); gui programs get a QApplication on the offscreen platform. PCH_FROM is
# suite_precompile's FROM.
function(suite_test name)
    cmake_parse_arguments(A "GUI" "PCH_FROM" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT srcs)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} has no sources for ${name}")
    endif()
    # Qt6::Test would put the absolute build and source folders on every command line (for
    # QFINDTESTDATA, which no test uses); suite_qt_test is the same library without them.
    if("Qt6::Test" IN_LIST A_DEPS AND NOT TARGET suite_qt_test)
        add_library(suite_qt_test INTERFACE)
        target_link_libraries(suite_qt_test INTERFACE $<LINK_ONLY:Qt6::Test> Qt6::Core)
        target_include_directories(suite_qt_test SYSTEM INTERFACE
            $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(suite_qt_test INTERFACE QT_TESTLIB_LIB)
    endif()
    list(TRANSFORM A_DEPS REPLACE "^Qt6::Test$" suite_qt_test)
    add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
    set_property(GLOBAL APPEND PROPERTY SUITE_TEST_PROGRAMS ${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS} test_support GTest::gtest GTest::gmock)
    # Two thirds of a test source's compile time went to optimising test bodies that run
    # once; the code under test keeps the build's own flags.
    target_compile_options(${name} PRIVATE -O0)
    if(A_GUI)
        target_compile_definitions(${name} PRIVATE SUITE_TEST_GUI=1)
        target_link_libraries(${name} PRIVATE Qt6::Widgets)
        suite_qt_level(${name} ${A_DEPS} Qt6::Widgets)
    else()
        suite_qt_level(${name} ${A_DEPS} Qt6::Core)
    endif()
    set(extra <gtest/gtest.h> <QTemporaryDir>)
    if("suite_qt_test" IN_LIST A_DEPS)
        list(APPEND extra <QTest>)
    endif()
    suite_precompile(${name} FROM ${A_PCH_FROM} EXTRA ${extra})
    # Paths of our programs (suite_program_path) go only to the sources that name them.
    get_property(programs GLOBAL PROPERTY SUITE_PROGRAM_PATHS)
    foreach(src ${srcs})
        foreach(entry ${programs})
            string(REPLACE "=" ";" entry ${entry})
            list(GET entry 0 macro)
            list(GET entry 1 program)
            file(STRINGS ${src} uses REGEX "(^|[^A-Za-z0-9_])${macro}([^A-Za-z0-9_]|$)" LIMIT_COUNT 1)
            if(uses)
                set_property(SOURCE ${src} TARGET_DIRECTORY ${name} APPEND PROPERTY
                    COMPILE_DEFINITIONS "${macro}=\"$<TARGET_FILE:${program}>\"")
                add_dependencies(${name} ${program})
            endif()
        endforeach()
    endforeach()
    # One CTest test per test suite, listed when the program is linked: a start of a test
    # program (under the sanitizers some 290 MB) costs more than most of its tests, and
    # GoogleTest's own lines name the test that fails, crashes or hangs.
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    # A change of the listing's rules relinks the program, so its list is written anew.
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/cmake/SuiteTestList.cmake)
    add_custom_command(TARGET ${name} POST_BUILD BYPRODUCTS ${tests_file}
        COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D NAME=${name}
            -D OUTPUT=${tests_file} -P ${PROJECT_SOURCE_DIR}/cmake/SuiteTestList.cmake
        VERBATIM)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    file(WRITE ${include_file} "if(EXISTS \"${tests_file}\")\n    include(\"${tests_file}\")\n"
        "else()\n    add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

function(suite_fuzz name)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY SUITE_TEST_PROGRAMS ${name})
endfunction()
