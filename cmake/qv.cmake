# Helpers shared by every target of the project.

function(qv_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    # g++ 12 reports out-of-bounds and overlapping copies inside std::string's own inlined code
    # (GCC bugs 105329, 105651 and 106199) depending on how much it inlines: optimised builds and
    # precompiled headers trip it in code that is fine. Those warnings only, only there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-restrict
            -Wno-stringop-overflow)
        # The sanitizers' instrumentation makes g++ 12 see std::optional<QString> as maybe
        # uninitialised where it is not.
        if(QV_SANITIZE)
            target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
        endif()
    endif()
    if(QV_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

if(QV_FUZZ)
    # Coverage in every library, not only in the harness, so that the fuzzer is guided by the
    # code under test; the AddressSanitizer runtime linked everywhere provides the coverage hooks.
    # Not UndefinedBehaviorSanitizer here: clang 14 fails on our coroutines with it and coverage
    # together ("Cannot represent a difference across sections"); the harnesses keep it.
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
elseif(QV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Debug information stays beside each object file instead of being copied into every library
# and program that links it, so the linker never reads it.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT QV_FUZZ)
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
    # What debug information stays in the objects and programs (the index gdb reads to find
    # a symbol's file, line tables) is compressed, as are the split files: a third of the size.
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gz>)
    add_link_options($<$<CONFIG:Debug,RelWithDebInfo>:LINKER:--compress-debug-sections=zlib>)
endif()

# qv_add_layer(name GLOBS pattern... [EXCLUDE file...] LINKS target... [PCH core|widgets])
# A layer is compiled once, into the object library <name>_objects. The tests, benches and tools
# link the shared library <name> made of those objects, so that no program carries its own copy;
# the two programs that users run link the objects themselves (qv_link_program) and stay single
# files. LINKS names lower layers and outside targets; an empty layer still builds, so that later
# layers can be added without touching this file.
function(qv_add_layer name)
    cmake_parse_arguments(L "" "PCH" "GLOBS;EXCLUDE;LINKS" ${ARGN})
    set(sources)
    foreach(pattern IN LISTS L_GLOBS)
        # "dir/**/*.cpp" means every depth below dir.
        if(pattern MATCHES "^(.*)/\\*\\*/(.*)$")
            file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
        else()
            file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
        endif()
        list(APPEND sources ${found})
    endforeach()
    foreach(ex IN LISTS L_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${ex})
    endforeach()
    list(REMOVE_DUPLICATES sources)
    if(NOT sources)
        set(stub ${CMAKE_BINARY_DIR}/generated/empty_${name}.cpp)
        file(WRITE ${stub} "// intentionally empty\n")
        set(sources ${stub})
    endif()

    set(object_links)
    set(shared_links)
    set(layers)
    foreach(link IN LISTS L_LINKS)
        if(TARGET ${link}_objects)
            list(APPEND object_links ${link}_objects)
            list(APPEND layers ${link})
        else()
            list(APPEND object_links ${link})
        endif()
        list(APPEND shared_links ${link})
    endforeach()
    set_property(GLOBAL PROPERTY QV_LAYER_LINKS_${name} ${layers})

    add_library(${name}_objects OBJECT ${sources})
    set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${name}_objects PUBLIC ${object_links})
    qv_warnings(${name}_objects)
    # A precompiled header pays in the two largest layers only: it halves the parse of their many
    # small files, and each costs about 200 MB of disk. The compiler refuses one made under other
    # Qt module macros or another optimisation level, so no other target can share it.
    if(L_PCH AND NOT QV_FUZZ)
        target_precompile_headers(${name}_objects PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${L_PCH}.h)
    endif()

    # Usage requirements come through the objects' target; only a direct link adds object files,
    # so a program linking this library gets none of them a second time.
    add_library(${name} SHARED)
    target_link_libraries(${name} PUBLIC ${name}_objects ${shared_links})
    # The library calls its own functions, as they are bound inside the programs: otherwise a
    # test's unoptimised copy of an inline template (the JSON library's, the standard library's)
    # would stand in for the library's optimised one and slow the code under test tenfold.
    target_link_options(${name} PRIVATE LINKER:-Bsymbolic-functions)
endfunction()

# The layer and every layer below it, lowest last.
function(qv_layer_closure out)
    set(result)
    foreach(layer IN LISTS ARGN)
        get_property(below GLOBAL PROPERTY QV_LAYER_LINKS_${layer})
        qv_layer_closure(below_closure ${below})
        list(APPEND result ${layer} ${below_closure})
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# qv_link_program(target layer...): the layers' objects linked into the program itself, so that
# it runs from the build folder and from the install prefix without libraries of ours.
function(qv_link_program target)
    qv_layer_closure(layers ${ARGN})
    foreach(layer IN LISTS layers)
        target_link_libraries(${target} PRIVATE ${layer}_objects)
    endforeach()
endfunction()

# The source revision, or zeros outside a git checkout.
function(qv_build_identifier out)
    set(id "0000000000000000000000000000000000000000")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
            WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
            OUTPUT_VARIABLE rev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
        if(rc EQUAL 0 AND rev MATCHES "^[0-9a-f]+$")
            set(id ${rev})
        endif()
    endif()
    set(${out} ${id} PARENT_SCOPE)
endfunction()
