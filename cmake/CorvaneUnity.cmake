# Batched ("unity") compilation of the project's own targets: the sources of a target are compiled
# in batches, each batch one generated file that includes its sources in order, so the headers
# they share (GoogleTest, the standard library, the firmware's big headers) are read once per
# batch rather than once per file.
#
# CMake's own UNITY_BUILD is not used: its batch files include the sources by absolute path, so a
# build in another folder (a fresh clone, another worktree) could not reuse the compiler cache, and
# __FILE__ would carry the clone's path. Our batch files name the sources relative to the source
# tree (found through -iquote <source tree>; ccache's base folder makes that path relative again).
#
# Every target built from the source tree is batched, except those that run moc (it scans the
# sources it is given) and those that set the property CORVANE_UNITY OFF; a target may set its own
# batch size with CORVANE_UNITY_BATCH_SIZE. Sources that declare a file-level name of the same
# spelling go into different batches (_corvane_unity_names). These stay single:
#   - sources marked SKIP_UNITY_BUILD_INCLUSION;
#   - sources with their own COMPILE_DEFINITIONS, COMPILE_OPTIONS, COMPILE_FLAGS or
#     INCLUDE_DIRECTORIES, or OBJECT_DEPENDS (embedded files), and generated sources;
#   - sources that bring a namespace into file scope (using namespace);
#   - sources outside the source tree.

option(CORVANE_UNITY_BUILD "Compile each target's sources in batches" ON)
set(CORVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of the batched compilation")

# The project's targets under directory dir and its subdirectories (depth first).
function(_corvane_targets_under dir out_var)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _corvane_targets_under(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# True (in out_var) when source (an absolute path) of target may join a batch.
function(_corvane_unity_eligible target source out_var)
    set(${out_var} FALSE PARENT_SCOPE)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
        return()
    endif()
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${source}" NORMALIZE inside)
    if(NOT inside)
        return()
    endif()
    foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_DEFINITIONS COMPILE_OPTIONS
                     COMPILE_FLAGS INCLUDE_DIRECTORIES OBJECT_DEPENDS)
        get_source_file_property(value "${source}" TARGET_DIRECTORY ${target} ${property})
        if(value)
            return()
        endif()
    endforeach()
    set(${out_var} TRUE PARENT_SCOPE)
endfunction()

# The names a source declares at file level (its lines that start in column 0, as the formatter
# leaves them): tables, helpers, types, aliases, macros. Sources that share one go into different
# batches: in a batch, every anonymous namespace is one. Conservative: a name counts even where
# it would not clash (an overload, a name in a named namespace). out_var receives "SINGLE" for a
# source that brings a namespace into file scope (using namespace, other than the standard
# library's literals): its names cannot be seen here, so it is compiled alone.
function(_corvane_unity_names source out_var)
    file(STRINGS "${source}" lines REGEX "^[A-Za-z_#]")
    set(names "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^using namespace ([A-Za-z_:]+)")
            if(NOT CMAKE_MATCH_1 MATCHES "^std::")
                set(${out_var} SINGLE PARENT_SCOPE)
                return()
            endif()
        elseif(line MATCHES "^#define ([A-Za-z_][A-Za-z0-9_]*)")
            list(APPEND names "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^(#|namespace|template|static_assert|extern|public:|protected:|private:|[A-Z0-9_]+\\()")
            # Preprocessor lines, namespaces, access labels, macro calls (TEST, TEST_F,
            # INSTANTIATE_TEST_SUITE_P) and declarations of outside names declare no name of
            # their own.
        elseif(line MATCHES "^(class|struct|union|enum class|enum) +([A-Za-z_][A-Za-z0-9_]*)")
            list(APPEND names "${CMAKE_MATCH_2}")
        elseif(line MATCHES "^using +([A-Za-z_][A-Za-z0-9_]*) *=")
            list(APPEND names "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^using +(([A-Za-z_:]*::)?([A-Za-z_][A-Za-z0-9_]*)) *;")
            # A using-declaration may stand in several files of a batch: it clashes only with
            # another entity of the same name.
            list(APPEND names "${CMAKE_MATCH_3}=${CMAKE_MATCH_1}")
        elseif(line MATCHES "^([^(={;[]*)[(={;[]")
            # A table, object or function: the last name before its initialiser, body or
            # parameter list.
            if(CMAKE_MATCH_1 MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ *&]*$")
                list(APPEND names "${CMAKE_MATCH_1}")
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# Writes batch file index of target with the given sources (paths relative to the source tree).
function(_corvane_unity_write target index relative_paths out_var)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(content "// Generated by cmake/CorvaneUnity.cmake.\n")
    foreach(relative IN LISTS relative_paths)
        string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(file ${binary_dir}/unity/${target}_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    set(${out_var} ${file} PARENT_SCOPE)
endfunction()

# A definition that carries a path of this clone (a program the tests start, a data folder) would
# make every batch of its target differ from clone to clone, and the compiler cache serves a
# source compiled on the precompiled header only for the same command line. So such definitions
# move from the target to the sources that name them (which then stay single); the other batches
# are the same in every clone. Not when such a source belongs to several targets (the fuzz
# programs' corpus replay): its definitions could not differ by target then.
function(_corvane_unity_localise_paths target)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(NOT definitions)
        return()
    endif()
    set(kept "")
    set(moved "")
    foreach(definition IN LISTS definitions)
        string(FIND "${definition}" "${CMAKE_SOURCE_DIR}" in_source)
        string(FIND "${definition}" "${CMAKE_BINARY_DIR}" in_binary)
        string(FIND "${definition}" "$<TARGET_FILE" target_file)
        if(definition MATCHES "^[A-Za-z_][A-Za-z0-9_]*="
           AND (in_source GREATER -1 OR in_binary GREATER -1 OR target_file GREATER -1))
            list(APPEND moved "${definition}")
        else()
            list(APPEND kept "${definition}")
        endif()
    endforeach()
    if(NOT moved)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(assignments "")
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE
                   OUTPUT_VARIABLE path)
        if(NOT EXISTS "${path}" OR NOT path MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        file(READ "${path}" text)
        foreach(definition IN LISTS moved)
            string(REGEX REPLACE "=.*" "" name "${definition}")
            string(FIND "${text}" "${name}" at)
            if(at GREATER -1)
                get_property(owners GLOBAL PROPERTY _CORVANE_OWNERS_${path})
                list(LENGTH owners owner_count)
                if(owner_count GREATER 1)
                    return()
                endif()
                list(APPEND assignments "${path}|${definition}")
            endif()
        endforeach()
    endforeach()
    foreach(assignment IN LISTS assignments)
        string(REGEX REPLACE "\\|.*" "" path "${assignment}")
        string(REGEX REPLACE "^[^|]*\\|" "" definition "${assignment}")
        set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY
                     COMPILE_DEFINITIONS "${definition}")
    endforeach()
    set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
endfunction()

# Replaces the eligible sources of target by batch files of at most batch_size sources each, each
# source going into the first batch with room and no name it shares.
function(_corvane_unity_target target batch_size)
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(kept "")
    set(batch_count 0)
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            list(APPEND kept "${source}")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE
                   OUTPUT_VARIABLE path)
        _corvane_unity_eligible(${target} "${path}" eligible)
        if(eligible)
            _corvane_unity_names("${path}" names)
        endif()
        if(NOT eligible OR names STREQUAL "SINGLE")
            list(APPEND kept "${source}")
            continue()
        endif()
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
        set(chosen "")
        set(batch 0)
        while(batch LESS batch_count)
            list(LENGTH batch_${batch}_files size)
            if(size LESS batch_size)
                set(free TRUE)
                foreach(name IN LISTS names)
                    string(REGEX REPLACE "=.*" "" short "${name}")
                    if(short IN_LIST batch_${batch}_short
                       AND NOT (name MATCHES "=" AND name IN_LIST batch_${batch}_names))
                        set(free FALSE)
                        break()
                    endif()
                endforeach()
                if(free)
                    set(chosen ${batch})
                    break()
                endif()
            endif()
            math(EXPR batch "${batch} + 1")
        endwhile()
        if(chosen STREQUAL "")
            set(chosen ${batch_count})
            math(EXPR batch_count "${batch_count} + 1")
            set(batch_${chosen}_files "")
            set(batch_${chosen}_names "")
            set(batch_${chosen}_short "")
        endif()
        list(APPEND batch_${chosen}_files "${relative}")
        list(APPEND batch_${chosen}_names ${names})
        foreach(name IN LISTS names)
            string(REGEX REPLACE "=.*" "" short "${name}")
            list(APPEND batch_${chosen}_short "${short}")
        endforeach()
    endforeach()
    set(batch_files "")
    set(batch 0)
    while(batch LESS batch_count)
        list(LENGTH batch_${batch}_files size)
        if(size EQUAL 1)
            cmake_path(ABSOLUTE_PATH batch_${batch}_files BASE_DIRECTORY ${CMAKE_SOURCE_DIR}
                       OUTPUT_VARIABLE single)
            list(APPEND kept "${single}")
        else()
            _corvane_unity_write(${target} ${batch} "${batch_${batch}_files}" file)
            list(APPEND batch_files ${file})
        endif()
        math(EXPR batch "${batch} + 1")
    endwhile()
    if(batch_files)
        set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
        # -iquote: the batch files name their sources from the top of the source tree. A type of
        # a batched source counts as a header's, so GCC would warn about any of its classes that
        # uses a type of the file's anonymous namespace (clang has no such warning).
        target_compile_options(${target} PRIVATE -iquote ${CMAKE_SOURCE_DIR}
                               $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# Batches every project target; called once at the end of the top-level CMakeLists.txt.
function(corvane_unity_build_all)
    if(NOT CORVANE_UNITY_BUILD)
        return()
    endif()
    _corvane_targets_under(${CMAKE_SOURCE_DIR} targets)
    list(FILTER targets EXCLUDE REGEX "^$")
    set(compiled "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            list(APPEND compiled ${target})
            get_target_property(sources ${target} SOURCES)
            get_target_property(target_dir ${target} SOURCE_DIR)
            foreach(source IN LISTS sources)
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${target_dir} NORMALIZE
                           OUTPUT_VARIABLE path)
                set_property(GLOBAL APPEND PROPERTY _CORVANE_OWNERS_${path} ${target})
            endforeach()
        endif()
    endforeach()
    foreach(target IN LISTS compiled)
        get_target_property(enabled ${target} CORVANE_UNITY)
        get_target_property(automoc ${target} AUTOMOC)
        get_target_property(target_dir ${target} SOURCE_DIR)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${target_dir}" NORMALIZE inside)
        if(NOT inside OR automoc OR (NOT enabled STREQUAL "enabled-NOTFOUND" AND NOT enabled))
            continue()
        endif()
        _corvane_unity_localise_paths(${target})
        get_target_property(batch_size ${target} CORVANE_UNITY_BATCH_SIZE)
        if(NOT batch_size)
            set(batch_size ${CORVANE_UNITY_BATCH_SIZE})
        endif()
        _corvane_unity_target(${target} ${batch_size})
    endforeach()
endfunction()
