# Profile-guided optimisation. The engine is built a first time with profile generation (under
# pgo/build), that build runs a short training (the bench, perft), and the engine's own sources are
# then compiled on the profile it wrote. The training build sees the headers through this build's
# include links, so that both builds name every source alike.
include(ExternalProject)

set(QUELM_PGO_DIR ${CMAKE_BINARY_DIR}/pgo)
set(pgo_build ${QUELM_PGO_DIR}/build)
set(pgo_data ${QUELM_PGO_DIR}/data)
set(pgo_binary ${pgo_build}/quelm${CMAKE_EXECUTABLE_SUFFIX})
set(pgo_stamp ${QUELM_PGO_DIR}/trained)

# The build type's optimisation flags, not only CMAKE_CXX_FLAGS: generation and use must compile
# every function alike, or the profile does not match it.
ExternalProject_Add(quelm_pgo_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${pgo_build}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_CACHE_ARGS
        -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
        -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_TOOLCHAIN_FILE}
        -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
        "-DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS} -fprofile-generate=${pgo_data} -fprofile-prefix-path=${pgo_build} -fprofile-update=single"
        -DQUELM_PGO:BOOL=OFF
        -DQUELM_TESTS:BOOL=OFF
        -DQUELM_LAYER_ROOT:PATH=${QUELM_LAYER_ROOT}
        -DQUELM_FATHOM_SOURCE:PATH=${QUELM_FATHOM_SOURCE}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${pgo_build} --target quelm
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${pgo_binary}
    EXCLUDE_FROM_ALL ON)

# A new training build throws the old profile away; a Windows program trains under wine.
file(GLOB pgo_inputs ${PROJECT_SOURCE_DIR}/cmake/pgo-training/*.txt)
add_custom_command(OUTPUT ${pgo_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pgo_data}
    COMMAND ${CMAKE_COMMAND} "-DQUELM=${pgo_binary}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -DINPUTS=${PROJECT_SOURCE_DIR}/cmake/pgo-training -DLOG=${QUELM_PGO_DIR}/training.log
            -P ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${pgo_stamp}
    DEPENDS ${pgo_binary} quelm_pgo_build ${pgo_inputs}
    COMMENT "Training run of the profile-generating engine"
    VERBATIM)
add_custom_target(quelm_pgo_profile DEPENDS ${pgo_stamp})

# Compiles a target's own sources on the profile, after the training and again after each new one.
# Functions the training never reached are optimised as without a profile.
function(quelm_profile_use target)
    add_dependencies(${target} quelm_pgo_profile)
    target_compile_options(${target} PRIVATE -fprofile-use=${pgo_data} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
                                             -fprofile-partial-training -Wno-missing-profile)
    get_target_property(sources ${target} SOURCES)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${pgo_stamp})
endfunction()
