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

# Precompiled headers: the standard library, Qt, QCoro and the JSON library dominate the parse
# time of every translation unit. Off for the fuzz build (clang, other flags).
function(qv_pch target kind)
    if(NOT QV_FUZZ)
        target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${kind}.h)
    endif()
endfunction()

# qv_add_layer(name GLOBS pattern... [EXCLUDE file...] LINKS target... [PCH core|widgets])
# A static library made of every source that matches the patterns; an empty layer still builds,
# so that later layers can be added without touching this file.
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
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${L_LINKS})
    qv_warnings(${name})
    if(L_PCH)
        qv_pch(${name} ${L_PCH})
    endif()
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
