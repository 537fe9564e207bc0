# Fuzz targets (preset `fuzz`: clang, libFuzzer, AddressSanitizer and UBSan).
#
# cv_add_fuzzer(<name> SOURCES <src>... [LIBS <lib>...] [INCLUDES <dir>...] [DICT <file>])
# One libFuzzer program in ${CMAKE_BINARY_DIR}/fuzz. Its seed corpus is the folder
# corpus/<name>/ beside the calling CMakeLists.txt (the component's fuzz/ folder); inputs the
# fuzzer finds are kept in ${CMAKE_BINARY_DIR}/fuzz/corpus/<name>/. CTest runs it over both
# and then for CV_FUZZ_SECONDS (environment, default 5) through scripts/fuzz-run, with a
# fresh device root of its own. Outside the fuzz preset the call does nothing.
add_custom_target(cv_fuzzers)

function(cv_add_fuzzer name)
  if(NOT CV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(arg "" "DICT" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(cv_fuzzers ${name})
  set(dict "")
  if(arg_DICT)
    set(dict ${CMAKE_CURRENT_SOURCE_DIR}/${arg_DICT})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${CV_TEST_LAUNCHER} ${PROJECT_SOURCE_DIR}/scripts/fuzz-run $<TARGET_FILE:${name}>
            ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} ${CMAKE_BINARY_DIR}/fuzz "${dict}")
endfunction()
