# cmake -DLUPDATE=<lupdate> -DSOURCES=<folder> -DCATALOGUE=<committed .ts> -DWORK=<scratch folder>
#       [-DINCLUDE=<header folder>] [-DUPDATE=ON] -P CheckCatalogue.cmake
# Fails, naming the texts, when a text of the sources is missing from the committed catalogue or one of its
# entries is unfinished or empty. The committed file is only read, unless UPDATE asks to write the gathered
# texts back into it (the step before translating new texts).
foreach(_var LUPDATE SOURCES CATALOGUE WORK)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "${_var} is not set")
    endif()
endforeach()
if(NOT EXISTS "${CATALOGUE}")
    message(FATAL_ERROR "no catalogue ${CATALOGUE}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(_name "${CATALOGUE}" NAME)
set(_copy "${WORK}/${_name}")
file(COPY "${CATALOGUE}" DESTINATION "${WORK}")
# The blocks' texts go through qtr(), a translate() in the context "QObject" that lupdate does not know:
# gather them from a copy of the sources that spells the call out.
set(_tree "${WORK}/src")
file(GLOB_RECURSE _files RELATIVE "${SOURCES}" "${SOURCES}/*.cpp" "${SOURCES}/*.h" "${SOURCES}/*.ui")
foreach(_file IN LISTS _files)
    file(READ "${SOURCES}/${_file}" _code)
    string(REGEX REPLACE "([^A-Za-z0-9_.>])(xcustom::)?qtr\\(\"" "\\1QCoreApplication::translate(\"QObject\", \"" _code
        "${_code}")
    file(WRITE "${_tree}/${_file}" "${_code}")
endforeach()
set(_include "")
if(DEFINED INCLUDE)
    set(_include "-I${INCLUDE}")
endif()
execute_process(COMMAND "${LUPDATE}" -silent -no-obsolete -locations none ${_include} "${_tree}" -ts "${_copy}"
    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${_result}):\n${_out}${_err}")
endif()

if(UPDATE)
    get_filename_component(_folder "${CATALOGUE}" DIRECTORY)
    file(COPY "${_copy}" DESTINATION "${_folder}")
    message(STATUS "${CATALOGUE} updated")
endif()

file(READ "${_copy}" _text)
# List separators and brackets in texts would split or glue the list below.
string(REPLACE ";" "&#59;" _text "${_text}")
string(REPLACE "[" "&#91;" _text "${_text}")
string(REPLACE "]" "&#93;" _text "${_text}")
string(REPLACE "</context>" "</message>" _text "${_text}")
string(REPLACE "</message>" ";" _messages "${_text}")
set(_context "")
set(_bad "")
set(_count 0)
foreach(_message IN LISTS _messages)
    if(_message MATCHES "<context>[ \t\r\n]*<name>([^<]*)</name>")
        set(_context "${CMAKE_MATCH_1}")
    endif()
    if(NOT _message MATCHES "<message")
        continue()
    endif()
    math(EXPR _count "${_count} + 1")
    if(_message MATCHES "type=\"unfinished\"" OR _message MATCHES "<translation>[ \t\r\n]*</translation>"
       OR _message MATCHES "<translation/>" OR _message MATCHES "<numerusform>[ \t\r\n]*</numerusform>")
        string(REGEX MATCH "<source>([^<]*)</source>" _source "${_message}")
        string(APPEND _bad "  ${_context}: \"${CMAKE_MATCH_1}\"\n")
    endif()
endforeach()
if(NOT _bad STREQUAL "")
    message(FATAL_ERROR "${_name}: texts without a translation (missing from the catalogue or unfinished):\n"
        "${_bad}Gather them with the target translations_update and translate them.")
endif()
message(STATUS "${_name}: ${_count} texts, all translated")
