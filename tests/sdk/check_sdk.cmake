# Installs the built tree into a fresh prefix, builds the outside plug-in against it and runs the plug-in's
# test, which loads it into the dashboard.
#   cmake -DBUILD_DIR=<tree build> -DSOURCE_DIR=<this folder> -DWORK_DIR=<scratch> -P check_sdk.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(_step
        "${CMAKE_COMMAND};--install;${BUILD_DIR};--prefix;${WORK_DIR}/prefix"
        "${CMAKE_COMMAND};-S;${SOURCE_DIR}/outside;-B;${WORK_DIR}/build;-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix"
        "${CMAKE_COMMAND};--build;${WORK_DIR}/build"
        "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;${WORK_DIR}/build/tst_outside_counter")
    execute_process(COMMAND ${_step} RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "${_step} failed:\n${_out}\n${_err}")
    endif()
endforeach()
# Only the public headers travel: no internal/ folder in the installed SDK.
file(GLOB_RECURSE _installed ${WORK_DIR}/prefix/include/*)
set(_internal ${_installed})
list(FILTER _internal INCLUDE REGEX "/internal/")
if(NOT _installed)
    message(FATAL_ERROR "no headers were installed")
endif()
if(_internal)
    message(FATAL_ERROR "internal headers were installed: ${_internal}")
endif()
