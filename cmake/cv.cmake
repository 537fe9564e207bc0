# Project-wide helpers: staging into the device tree and test registration.

# Android libraries packaged by Debian.
set(CV_ANDROID_LIBDIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android)
set(CV_ANDROID_INCDIR /usr/include/android)
foreach(lib log nativehelper base)
  find_library(CV_LIB_${lib} ${lib} PATHS ${CV_ANDROID_LIBDIR} NO_DEFAULT_PATH REQUIRED)
  add_library(android::${lib} SHARED IMPORTED GLOBAL)
  set_target_properties(android::${lib} PROPERTIES IMPORTED_LOCATION ${CV_LIB_${lib}})
endforeach()
target_include_directories(android::log INTERFACE ${CV_ANDROID_INCDIR})
target_include_directories(android::base INTERFACE ${CV_ANDROID_INCDIR})
target_link_libraries(android::base INTERFACE android::log)
# JNI code compiles against Android's jni.h, never the JDK's.
target_include_directories(android::nativehelper INTERFACE ${CV_ANDROID_INCDIR}/nativehelper)

# Depends on every staged target (for tests that look at the tree as a whole).
add_custom_target(cv_staged)

# cv_stage(<target> <lib|lib/hw|bin|lib/modules>)
# Builds the target straight into the device tree under ${CV_STAGE_DIR}/system/<dest>. Its run
# path names system/lib relative to the file itself and the host's Android library folder, and
# nothing else, so a copied tree loads its own libraries.
function(cv_stage target dest)
  set(dir ${CV_STAGE_DIR}/system/${dest})
  file(RELATIVE_PATH libdir ${dir} ${CV_STAGE_DIR}/system/lib)
  string(REGEX REPLACE "/$" "" libdir "${libdir}")
  if(libdir STREQUAL "")
    set(origin "$ORIGIN")
  else()
    set(origin "$ORIGIN/${libdir}")
  endif()
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    RUNTIME_OUTPUT_DIRECTORY ${dir}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${origin};${CV_ANDROID_LIBDIR}")
  add_dependencies(cv_staged ${target})
endfunction()

# cv_log_tag(<target> <tag>): LOG_TAG for every source of the target.
function(cv_log_tag target tag)
  target_compile_definitions(${target} PRIVATE "LOG_TAG=\"${tag}\"")
endfunction()

# Every test program runs through this launcher (a fresh device root per process), and on a
# cross build through the target's emulator behind it.
set(CV_TEST_LAUNCHER ${PROJECT_SOURCE_DIR}/testing/run-with-device-root)
set(CV_TEST_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")

# cv_add_gtest(<name> SOURCES <src>... [LIBS <lib>...])
# One GoogleTest executable; every test case runs in its own process with its own empty
# device root (see testing/run-with-device-root). The fuzz build defines the program but
# registers no test: its tests are the fuzz targets.
function(cv_add_gtest name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE cv_testing GTest::gmock_main ${arg_LIBS})
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CV_TEST_LAUNCHER};${CV_TEST_EMULATOR}"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT CV_FUZZ)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES
      PROPERTIES TIMEOUT 120)
  endif()
endfunction()
