# cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P WriteVersion.cmake
# Writes the source file that holds the game's version and the commit it was built from (empty
# when the source tree is not a git checkout). Run at every build; the file is only rewritten
# when either changes, so nothing recompiles otherwise.
set(commit "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(commit "")
  endif()
endif()
set(text "// Made by cmake/WriteVersion.cmake at build time.\n#include \"Version.h\"\n\nnamespace app {\n\nconst char* const k_Version = \"${VERSION}\";\nconst char* const k_Commit = \"${commit}\";\n\n} // namespace app\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
