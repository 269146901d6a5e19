# The ANTLR 2.7.7 tool (Debian package "antlr") and its C++ run-time
# (Debian package "libantlr-dev"). Grammars are turned into C++ at build
# time, into the build tree; nothing generated is kept in the sources.

find_program(ANTLR2_TOOL NAMES runantlr antlr REQUIRED)
find_path(ANTLR2_INCLUDE_DIR antlr/LLkParser.hpp REQUIRED)
# The position-independent archive, so the run-time links into PIE executables.
find_library(ANTLR2_LIBRARY NAMES antlr-pic antlr REQUIRED)

if(NOT TARGET antlr2::runtime)
  add_library(antlr2::runtime STATIC IMPORTED)
  set_target_properties(antlr2::runtime PROPERTIES
    IMPORTED_LOCATION "${ANTLR2_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${ANTLR2_INCLUDE_DIR}")
endif()

# antlr2_generate(<grammar> OUTPUTS <files...> [DEPENDS <files...>] [WORKING_DIRECTORY <dir>])
# Runs the tool on <grammar> in <dir> (default: the current binary dir);
# OUTPUTS lists the files it writes there, relative to that directory.
function(antlr2_generate grammar)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "OUTPUTS;DEPENDS" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(outputs)
  foreach(out IN LISTS ARG_OUTPUTS)
    list(APPEND outputs ${ARG_WORKING_DIRECTORY}/${out})
  endforeach()
  get_filename_component(grammar_path ${grammar} ABSOLUTE)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${ANTLR2_TOOL} -o ${ARG_WORKING_DIRECTORY} ${grammar_path}
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    DEPENDS ${grammar_path} ${ARG_DEPENDS}
    COMMENT "Generating C++ from ${grammar}"
    VERBATIM)
endfunction()
