# Helpers that give every engine module and game subsystem the same shape:
# sources under src/, one public header folder under include/.

set(VELMORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wconversion
    -Wno-sign-conversion)

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE ${VELMORA_WARNINGS})
endfunction()

# velmora_library(NAME SOURCES ... DEPS ...)
# Creates the static library velmora_NAME with include/ as its public headers.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(velmora_${name} STATIC ${ARG_SOURCES})
  target_include_directories(velmora_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                             PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  velmora_warnings(velmora_${name})
endfunction()

# velmora_test(NAME SOURCES ... DEPS ...)
# A GoogleTest executable whose cases are registered with CTest one by one.
function(velmora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  velmora_warnings(${name})
  target_compile_definitions(${name} PRIVATE VELMORA_BAKED_DIR="${PROJECT_BINARY_DIR}/content")
  # One value per property: the discovered tests' properties do not keep lists.
  set(properties ENVIRONMENT "VELMORA_CONTENT_DIR=${PROJECT_SOURCE_DIR}/content")
  if(VELMORA_SANITIZE_PRELOAD)
    list(APPEND properties ENVIRONMENT_MODIFICATION "LD_PRELOAD=set:${VELMORA_SANITIZE_PRELOAD}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
endfunction()

# velmora_source_key(OUTPUT file.cpp HEADER a/b.h FUNCTION ns::Key WHAT text COMMENT text
#                    INPUTS files...): generates file.cpp defining FUNCTION to return a hash of
# the INPUTS and of the compiler and build settings that could change what they make; remade
# whenever one of them changes.
function(velmora_source_key)
  cmake_parse_arguments(key "" "OUTPUT;HEADER;FUNCTION;WHAT;COMMENT" "INPUTS" ${ARGN})
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  set(settings "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_SYSTEM_PROCESSOR}\
 ${CMAKE_BUILD_TYPE} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  string(REPLACE ";" "|" list "${key_INPUTS}")
  set(script ${PROJECT_SOURCE_DIR}/cmake/WriteSourceKey.cmake)
  add_custom_command(
    OUTPUT ${key_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${key_OUTPUT} -DHEADER=${key_HEADER} -DFUNCTION=${key_FUNCTION}
            "-DWHAT=${key_WHAT}" "-DSETTINGS=${settings}" "-DINPUTS=${list}" -P ${script}
    DEPENDS ${key_INPUTS} ${script}
    COMMENT "${key_COMMENT}"
    VERBATIM)
endfunction()
