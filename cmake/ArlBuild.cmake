# Compiler set-up shared by every target.

find_program(ARL_CCACHE ccache)
if(ARL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ARL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ARL_CCACHE})
endif()

find_program(ARL_LLD ld.lld)
if(ARL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra)
# Objects carry no checkout path: a clone elsewhere reuses the compiler cache.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  # -g1 keeps line tables for backtraces while linking much faster than full -g.
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
endif()

if(ARL_SANITIZE)
  # GCC's "undefined" leaves out out-of-range float-to-integer conversions
  # (clang's, in the fuzz build, has them): asked for by name.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# arl_library(NAME DIR [DEPS ...] [EXTRA_SOURCES ...] [ENGINE])
# A static library from every .cpp of DIR (not recursive). ENGINE turns off
# contraction of multiply-adds: the engine's numbers are specified exactly.
function(arl_library name)
  cmake_parse_arguments(A "ENGINE" "DIR" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT srcs AND NOT A_EXTRA_SOURCES)
    return()  # a folder whose first sources have not landed yet
  endif()
  add_library(${name} STATIC ${srcs} ${A_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(A_ENGINE)
    target_compile_options(${name} PRIVATE -ffp-contract=off)
  endif()
  if(ARL_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
endfunction()

# The real test files; tests skip, with a message, what this folder lacks
# (-DARL_TESTDATA_DIR=/absent checks that every one of them does).
# Resolved, so that checkouts side by side compile the same text and share the
# compiler cache.
get_filename_component(arl_testdata_defaut "${CMAKE_SOURCE_DIR}/../shared/testdata" REALPATH)
set(ARL_TESTDATA_DIR "${arl_testdata_defaut}" CACHE PATH "Folder of the real test files")

# arl_test(NAME DIR LIBS... [EXCLUDE sub-folders...]): one GoogleTest
# executable from every *_test.cpp under DIR (recursive, less the sub-folders
# of EXCLUDE, which have executables of their own), each test registered with
# CTest.
function(arl_test name)
  cmake_parse_arguments(A "" "DIR" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*_test.cpp)
  foreach(sub ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${A_DIR}/${sub}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/fin_des_taches.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vt_ui_tasks Qt6::Core GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE -ffp-contract=off)
  target_compile_definitions(${name} PRIVATE
    ARL_TESTDATA_DIR="${ARL_TESTDATA_DIR}")
  if(ARL_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
