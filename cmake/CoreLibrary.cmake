# One static library per core subsystem: src/<name>/*.cpp -> kr_<name>.
# The core never links Qt; kr_core bundles every subsystem for the front ends.
function(kr_core_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(sources)
    add_library(kr_${name} STATIC ${sources})
    target_include_directories(kr_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(kr_${name} PUBLIC ${ARGN})
  else()
    # A subsystem that has no sources yet still takes part in the dependency graph.
    add_library(kr_${name} INTERFACE)
    target_include_directories(kr_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(kr_${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tests/<name>/*.cpp -> test_<name>, one CTest entry per test case.
function(kr_test_suite name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    KR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    KR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KR_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
