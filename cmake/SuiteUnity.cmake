# Batched compilation (SUITE_UNITY): each library and program compiles its sources in
# batches of about SUITE_UNITY_BYTES of source, one unit per batch, so that the standard, Qt
# and test headers are parsed once a batch instead of once a source. A batch file names its
# sources by their path below the project root, so that every clone writes the same batch
# and a clone in another folder reuses the cached objects of the one before it (CMake's own
# unity build names them by absolute path).
option(SUITE_UNITY "Compile the sources of each target in batches" OFF)
set(SUITE_UNITY_BYTES 200000 CACHE STRING "Source bytes in one batch")

# A source compiles alone when it includes C headers whose macros (Xlib's Status and Bool,
# glib's signals) would reach the sources after it, defines macros of its own, or has compile
# definitions of its own.
function(suite_unity_alone target src out)
    get_source_file_property(defs ${src} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    if(defs)
        set(${out} TRUE PARENT_SCOPE)
        return()
    endif()
    file(STRINGS ${src} macros REGEX "^#(include <(X11/|xcb/|libsecret/|glib|gio/)|define )"
        LIMIT_COUNT 1)
    if(macros)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# The names a source defines at file scope (clang-format leaves namespace contents at the
# first column): functions, variables, types and aliases, not the members of a class
# defined elsewhere (after "::") nor calls of macros in capitals at a line's start (TEST),
# while a function named in capitals after its type counts. Two sources that define one
# name, as two helpers of file scope may, go to different batches. USING_OUT gets the
# namespaces the source uses at file scope: they reach every source after it in a batch,
# so a batch holds only sources that use the same ones.
function(suite_unity_names src names_out using_out)
    file(STRINGS ${src} lines REGEX "^[A-Za-z_]")
    set(names "")
    set(using "")
    foreach(line ${lines})
        if(line MATCHES "^using namespace ([A-Za-z_:]+);")
            list(APPEND using ${CMAKE_MATCH_1})
            continue()
        endif()
        if(line MATCHES "^(namespace|extern|return) "
                OR NOT line MATCHES "(::)?([A-Za-z_][A-Za-z0-9_]*)( *[(=[{;]| +:)")
            continue()
        endif()
        set(scope "${CMAKE_MATCH_1}")
        set(name ${CMAKE_MATCH_2})
        set(after "${CMAKE_MATCH_3}")
        # A name in capitals called at the line's start is a macro's call; after a type it
        # is a function of the file's (ContainerSpec C(...)).
        if(NOT scope AND NOT (name MATCHES "^[A-Z0-9_]+$" AND after STREQUAL "("
                AND line MATCHES "^[A-Z0-9_]+\\("))
            list(APPEND names ${name})
        endif()
    endforeach()
    list(SORT using)
    set(${names_out} ${names} PARENT_SCOPE)
    set(${using_out} "${using}" PARENT_SCOPE)
endfunction()

# Writes the batch file INDEX of TARGET for the sources in the list variable named by
# SOURCES_VAR, and compiles them through it. A batch of one stays as it is.
function(suite_unity_batch target index sources_var)
    set(members ${${sources_var}})
    list(LENGTH members count)
    if(count LESS 2)
        return()
    endif()
    set(text "")
    foreach(src ${members})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
        string(APPEND text "#include \"${rel}\"\n")
    endforeach()
    get_target_property(dir ${target} BINARY_DIR)
    set(file ${dir}/unity/${target}_${index}.cpp)
    # Written only when it changes, so that a new cmake run rebuilds nothing.
    file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
    target_sources(${target} PRIVATE ${file})
    set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

# Each source goes to the first batch that has room for it, defines none of its names and
# uses the same namespaces.
# SHARED are the sources that another target of the folder compiles too: a batch's sources
# stop being compiled on their own in the whole folder, so those stay as they are.
function(suite_unity target shared)
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(count 0)
    foreach(src ${srcs})
        if(NOT src MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(src ${src} ABSOLUTE BASE_DIR ${dir})
        suite_unity_alone(${target} ${src} alone)
        if(alone OR src IN_LIST shared)
            continue()
        endif()
        suite_unity_names(${src} names using)
        file(SIZE ${src} size)
        set(chosen ${count})
        set(i 0)
        while(i LESS count)
            if(bytes_${i} LESS SUITE_UNITY_BYTES AND "${using_${i}}" STREQUAL "${using}")
                set(clash FALSE)
                foreach(name ${names})
                    if(DEFINED seen_${i}_${name})
                        set(clash TRUE)
                        break()
                    endif()
                endforeach()
                if(NOT clash)
                    set(chosen ${i})
                    break()
                endif()
            endif()
            math(EXPR i "${i} + 1")
        endwhile()
        if(chosen EQUAL count)
            set(batch_${chosen} "")
            set(bytes_${chosen} 0)
            set(using_${chosen} "${using}")
            math(EXPR count "${count} + 1")
        endif()
        list(APPEND batch_${chosen} ${src})
        math(EXPR bytes_${chosen} "${bytes_${chosen}} + ${size}")
        foreach(name ${names})
            set(seen_${chosen}_${name} TRUE)
        endforeach()
    endforeach()
    set(i 0)
    while(i LESS count)
        suite_unity_batch(${target} ${i} batch_${i})
        math(EXPR i "${i} + 1")
    endwhile()
endfunction()

# Every library and program defined below FOLDER.
function(suite_unity_all folder)
    if(NOT SUITE_UNITY)
        return()
    endif()
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    set(compiled "")
    set(shared "")
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
            list(APPEND compiled ${target})
            get_target_property(srcs ${target} SOURCES)
            foreach(src ${srcs})
                get_filename_component(src ${src} ABSOLUTE BASE_DIR ${folder})
                if(DEFINED uses_${src})
                    list(APPEND shared ${src})
                endif()
                set(uses_${src} TRUE)
            endforeach()
        endif()
    endforeach()
    foreach(target ${compiled})
        suite_unity(${target} "${shared}")
    endforeach()
    get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(sub ${folders})
        suite_unity_all(${sub})
    endforeach()
endfunction()
