# cmake -DBUILD_DIR=<build tree> -DPREFIX=<folder> -DPROGRAMS=<file names> -DVERSION=<version>
#       -P install_check.cmake
# Installs the build tree into PREFIX (emptied first) and checks that each program is in
# PREFIX/bin and answers --version there with its name and VERSION.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()
foreach(program IN LISTS PROGRAMS)
    set(installed "${PREFIX}/bin/${program}")
    if(NOT EXISTS "${installed}")
        message(FATAL_ERROR "${program} is not in ${PREFIX}/bin")
    endif()
    execute_process(COMMAND "${installed}" --version RESULT_VARIABLE result OUTPUT_VARIABLE output)
    string(REGEX REPLACE "\\.exe$" "" name "${program}")
    if(NOT result EQUAL 0 OR NOT output STREQUAL "${name} ${VERSION}\n")
        message(FATAL_ERROR "${installed} --version: status ${result}, printed \"${output}\"")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "every program is in ${PREFIX}/bin and answers --version")
