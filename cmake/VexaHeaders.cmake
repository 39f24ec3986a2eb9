# Public headers are included with their library in the path, the same way in this tree and against the installed
# SDK: <vexa/core/ModuleObject.h>, <vexa/zuno/BModule.h>, <vexax/XNode.h>. In the tree the build folder's include/
# holds a link per public header under its library's prefix; no target puts a source folder on the include path,
# so a header can only be reached by the one name it is installed under.
set(VEXA_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)

# vexa_public_headers(<target> PREFIX <prefix> [INSTALL] HEADERS <files...>)
#   Links every header under ${VEXA_INCLUDE_DIR}/<prefix>/, puts ${VEXA_INCLUDE_DIR} on the target's public include
#   path and, with INSTALL, installs the headers under include/<prefix>. Two headers of one name under one prefix
#   stop the configure: that name would silently resolve to either.
function(vexa_public_headers target)
    cmake_parse_arguments(H "INSTALL" "PREFIX" "HEADERS" ${ARGN})
    if(NOT H_PREFIX)
        message(FATAL_ERROR "vexa_public_headers(${target}): PREFIX is missing")
    endif()
    foreach(_header ${H_HEADERS})
        get_filename_component(_name ${_header} NAME)
        get_filename_component(_source ${_header} ABSOLUTE)
        set(_key "VEXA_HEADER_${H_PREFIX}/${_name}")
        get_property(_owner GLOBAL PROPERTY ${_key})
        if(_owner AND NOT _owner STREQUAL _source)
            message(FATAL_ERROR "<${H_PREFIX}/${_name}> names two headers: ${_owner} and ${_source}")
        endif()
        set_property(GLOBAL PROPERTY ${_key} ${_source})
        file(MAKE_DIRECTORY ${VEXA_INCLUDE_DIR}/${H_PREFIX})
        file(CREATE_LINK ${_source} ${VEXA_INCLUDE_DIR}/${H_PREFIX}/${_name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${VEXA_INCLUDE_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    if(H_INSTALL)
        install(FILES ${H_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${H_PREFIX})
    endif()
endfunction()
