# cmake -D PROGRAM=... -D NAME=... -D OUTPUT=... -P SuiteTestList.cmake, after a test program
# is linked: writes its CTest file with one test per GoogleTest suite, NAME.Suite, which
# runs the suite's tests in one process. Suites named Net* are labelled net, Gui* gui,
# everything else core. A suite whose every test is disabled is listed as disabled. Suites
# named Desktop* need a window manager: their entries are the desktop runs (desktop_test).
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
    TIMEOUT 60 OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests: ${result}\n${listing}${errors}")
endif()
get_filename_component(folder ${PROGRAM} DIRECTORY)
# Type and value parameters follow a '#'; without them every name is plain.
string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(suite "")
set(enabled FALSE)
macro(add_suite)
    if(suite AND NOT suite MATCHES "^Desktop")
        if(suite MATCHES "^Net")
            set(label net)
        elseif(suite MATCHES "^Gui")
            set(label gui)
        else()
            set(label core)
        endif()
        string(APPEND script
            "add_test([==[${NAME}.${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${NAME}.${suite}]==] PROPERTIES LABELS ${label}"
            " WORKING_DIRECTORY [==[${folder}]==]"
            " ENVIRONMENT \"TZ=UTC;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen\")\n")
        if(NOT enabled)
            string(APPEND script "set_tests_properties([==[${NAME}.${suite}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
    endif()
endmacro()
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\. *$")
        set(next ${CMAKE_MATCH_1})
        add_suite()
        set(suite ${next})
        set(enabled FALSE)
    elseif(line MATCHES "^  +([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_"
            AND NOT suite MATCHES "(^|/)DISABLED_")
        set(enabled TRUE)
    endif()
endforeach()
add_suite()
file(WRITE ${OUTPUT} "${script}")
