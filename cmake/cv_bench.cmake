# Benchmarks (Google Benchmark), built by the host's plain build only: sanitizer, fuzz and
# emulated builds say nothing about time.
#
# cv_add_benchmark(<name> SOURCES <src>... [LIBS <lib>...] [INCLUDES <dir>...] [RUNS <args>...])
# One program in ${CMAKE_BINARY_DIR}/bench, from the component's benchmarks/ folder, linked
# with cv_bench (<cvtest/bench.h>). Each RUNS entry (its arguments, space-separated) is one run,
# test bench.<name>.<args> (none: one run, bench.<name>). CTest runs it under a device root of
# its own, in the short mode CI uses; `make bench` runs it in full (CV_BENCH_FULL=1) and prints every figure it
# reported in one table (scripts/bench-summary).
set(CV_BENCHMARKS OFF)
if(NOT CV_SANITIZE AND NOT CV_FUZZ AND NOT CMAKE_CROSSCOMPILING)
  set(CV_BENCHMARKS ON)
  find_package(benchmark REQUIRED)
endif()
set(CV_BENCH_FIGURES ${CMAKE_BINARY_DIR}/bench/figures)

function(cv_add_benchmark name)
  if(NOT CV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;INCLUDES;RUNS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE cv_bench ${arg_LIBS})
  target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(arg_RUNS)
    foreach(run IN LISTS arg_RUNS)
      string(REPLACE " " "." suffix "${run}")
      separate_arguments(run_args UNIX_COMMAND "${run}")
      cv_add_benchmark_run(bench.${name}.${suffix} ${name} ${run_args})
    endforeach()
  else()
    cv_add_benchmark_run(bench.${name} ${name})
  endif()
endfunction()

function(cv_add_benchmark_run test program)
  add_test(NAME ${test} COMMAND ${CV_TEST_LAUNCHER} $<TARGET_FILE:${program}> ${ARGN})
  set_tests_properties(${test} PROPERTIES LABELS bench TIMEOUT 900
    ENVIRONMENT "CV_BENCH_FIGURES=${CV_BENCH_FIGURES}")
endfunction()
