# Java-side tests of JNI libraries: JUnit 5 through the console launcher, run by CTest.
#
#   cv_add_java_test(<name> [LIBRARY <jni target>] SOURCES <file.java>...)
#
# Compiles the sources into one jar: the fixture classes, declared in the exact package and
# class the natives are registered on (or named after), with the natives' exact names and
# signatures, loading the library with System.loadLibrary as on the device; and the JUnit 5
# test classes (files named *Test.java). Every test class becomes one CTest test
# <name>.<Class>, run in a JVM of its own through ${CV_TEST_LAUNCHER} (so it has its own
# device root, $CV_DEVICE_ROOT) with java.library.path at the staged library's directory and
# checked JNI (-Xcheck:jni; a JNI warning fails the test). A case that needs a process with
# other classes (say, the natives' class missing) is another cv_add_java_test with only the
# sources it needs. Test classes may use com.corvane.testing.NativeLog (the Android log of
# the JVM's native code) and com.corvane.testing.DeviceRoot from testing/java.
#
#   cv_add_java_test(symbolformat_java LIBRARY symbolformat
#     SOURCES tests/java/com/corvane/formatter/StandardFormatter.java
#             tests/java/com/corvane/formatter/StandardFormatterTest.java)
#
# Java tests run only in the plain host build: with CV_SANITIZE the JNI libraries need the
# sanitizer runtime loaded first in the process, which a JVM does not do, and a cross build's
# libraries cannot load into the host's JVM; cv_add_java_test then adds nothing, and
# CV_JAVA_TESTS (which guards a component's Java-only test support) is OFF. The fuzz build has
# no Java tests either.

if(CV_SANITIZE OR CV_FUZZ OR CMAKE_CROSSCOMPILING)
  set(CV_JAVA_TESTS OFF)
  function(cv_add_java_test name)
  endfunction()
  return()
endif()
set(CV_JAVA_TESTS ON)

find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
include(UseJava)

set(CV_JUNIT_CONSOLE_JAR /usr/share/java/junit-platform-console-standalone.jar)
if(NOT EXISTS ${CV_JUNIT_CONSOLE_JAR})
  message(FATAL_ERROR "${CV_JUNIT_CONSOLE_JAR} is missing: install the Debian package junit5")
endif()
set(CV_JAVA_TESTING_DIR ${CMAKE_CURRENT_LIST_DIR}/../testing/java)

# Harness support, test code only (never staged).
add_library(cvjavatest SHARED ${CV_JAVA_TESTING_DIR}/native/native_log.cpp)
target_link_libraries(cvjavatest PRIVATE android::log android::nativehelper)
set_target_properties(cvjavatest PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/java-lib)
set(CMAKE_JAVA_COMPILE_FLAGS -Xlint:all -Werror)
add_jar(cv_java_testing
  SOURCES ${CV_JAVA_TESTING_DIR}/com/corvane/testing/NativeLog.java
          ${CV_JAVA_TESTING_DIR}/com/corvane/testing/DeviceRoot.java
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests/java)
add_dependencies(cv_java_testing cvjavatest)

function(cv_add_java_test name)
  cmake_parse_arguments(arg "" "LIBRARY" "SOURCES" ${ARGN})
  set(CMAKE_JAVA_COMPILE_FLAGS -Xlint:all -Werror)
  add_jar(${name} SOURCES ${arg_SOURCES}
    INCLUDE_JARS ${CV_JUNIT_CONSOLE_JAR} cv_java_testing
    OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests/java)
  get_target_property(jar ${name} JAR_FILE)
  get_target_property(support_jar cv_java_testing JAR_FILE)

  set(library_path $<TARGET_FILE_DIR:cvjavatest>)
  if(arg_LIBRARY)
    add_dependencies(${name} ${arg_LIBRARY})
    set(library_path $<TARGET_FILE_DIR:${arg_LIBRARY}>:${library_path})
  endif()

  set(found_test FALSE)
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(class ${source} NAME_WE)
    if(NOT class MATCHES "Test$")
      continue()
    endif()
    get_filename_component(source ${source} ABSOLUTE)
    file(STRINGS ${source} package_line REGEX "^package [A-Za-z0-9_.]+" LIMIT_COUNT 1)
    string(REGEX REPLACE "^package ([A-Za-z0-9_.]+).*" "\\1." package "${package_line}")
    add_test(NAME ${name}.${class}
      COMMAND ${CV_TEST_LAUNCHER} ${Java_JAVA_EXECUTABLE} -Xcheck:jni
        -Djava.library.path=${library_path}
        -jar ${CV_JUNIT_CONSOLE_JAR}
        --disable-banner --disable-ansi-colors --details=tree --fail-if-no-tests
        --class-path ${jar}:${support_jar}
        --select-class ${package}${class})
    set_tests_properties(${name}.${class} PROPERTIES
      TIMEOUT 120
      LABELS java
      FAIL_REGULAR_EXPRESSION "WARNING in native method|FATAL ERROR in native method")
    set(found_test TRUE)
  endforeach()
  if(NOT found_test)
    message(FATAL_ERROR "cv_add_java_test(${name}): no *Test.java among the sources")
  endif()
endfunction()

include(${CV_JAVA_TESTING_DIR}/fake_hardware.cmake)

cv_add_java_test(cv_java_testing_selftest
  SOURCES ${CV_JAVA_TESTING_DIR}/tests/com/corvane/testing/HarnessTest.java)
