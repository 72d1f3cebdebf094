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
