# One static library per folder: every .cpp and .h of the folder, no hand-kept lists.
function(suite_library name)
    cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(cpps ${srcs})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(cpps)
        add_library(${name} STATIC ${srcs})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${A_DEPS})
    else()
        # A folder whose sources have not landed yet still links as a dependency.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
endfunction()

# One test program per folder. Test suites named Net* are labelled net, Gui* gui,
# everything else core; gui programs get a QApplication on the offscreen platform.
function(suite_test name)
    cmake_parse_arguments(A "GUI" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
    target_link_libraries(${name} PRIVATE ${A_DEPS} test_support GTest::gtest GTest::gmock)
    if(A_GUI)
        target_compile_definitions(${name} PRIVATE SUITE_TEST_GUI=1)
        target_link_libraries(${name} PRIVATE Qt6::Widgets)
    endif()
    # The path of the stand-alone peer goes only to the sources that start it: an absolute
    # path on every command line would keep a clone in another folder from reusing objects.
    # A source that starts to use it takes it from the next cmake run.
    foreach(src ${srcs})
        file(STRINGS ${src} uses REGEX "QUOV_PEER_PROGRAM" LIMIT_COUNT 1)
        if(uses)
            set_property(SOURCE ${src} TARGET_DIRECTORY ${name} APPEND PROPERTY
                COMPILE_DEFINITIONS "QUOV_PEER_PROGRAM=\"$<TARGET_FILE:quov-peer>\"")
            add_dependencies(${name} quov-peer)
        endif()
    endforeach()
    set(env "TZ=UTC;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen")
    gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_FILTER "*-Net*:Gui*"
        PROPERTIES LABELS core ENVIRONMENT "${env}" DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_FILTER "Net*"
        PROPERTIES LABELS net ENVIRONMENT "${env}" DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_FILTER "Gui*"
        PROPERTIES LABELS gui ENVIRONMENT "${env}" DISCOVERY_TIMEOUT 60)
endfunction()

function(suite_fuzz name)
    add_executable(${name} ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
