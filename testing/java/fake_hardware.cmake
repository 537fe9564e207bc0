# Fake hardware for tests in a JVM: the test camera service, the test I2C engines, module
# placement and the virtual clock, reached from Java through com.corvane.testing.
# FakeCameraService, FakeI2cEngine, FakeImagerEngine, HwModules and VirtualClock (test code,
# never staged). A cv_add_java_test that uses them adds ${CV_JAVA_FAKE_HARDWARE_SOURCES} to its
# sources and depends on cvjavafakehw. Included by cmake/cv_java.cmake.
set(CV_JAVA_FAKE_HARDWARE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/com/corvane/testing/FakeCameraService.java
  ${CMAKE_CURRENT_LIST_DIR}/com/corvane/testing/FakeI2cEngine.java
  ${CMAKE_CURRENT_LIST_DIR}/com/corvane/testing/FakeImagerEngine.java
  ${CMAKE_CURRENT_LIST_DIR}/com/corvane/testing/HwModules.java
  ${CMAKE_CURRENT_LIST_DIR}/com/corvane/testing/VirtualClock.java)
add_library(cvjavafakehw SHARED ${CMAKE_CURRENT_LIST_DIR}/native/fake_hardware_jni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native/jni_arrays.cpp)
target_link_libraries(cvjavafakehw PRIVATE cv_testing cv_platform android::nativehelper)
get_target_property(cv_java_test_lib_dir cvjavatest LIBRARY_OUTPUT_DIRECTORY)
set_target_properties(cvjavafakehw PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${cv_java_test_lib_dir})

# The fake nl80211 family (com.corvane.testing.FakeNl80211), in the same library.
list(APPEND CV_JAVA_FAKE_HARDWARE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/com/corvane/testing/FakeNl80211.java)
target_sources(cvjavafakehw PRIVATE ${CMAKE_CURRENT_LIST_DIR}/native/fake_nl80211_jni.cpp)

# The serial/SPI scan engine (com.corvane.testing.FakeScanEngine), in the same library.
list(APPEND CV_JAVA_FAKE_HARDWARE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/com/corvane/testing/FakeScanEngine.java)
target_sources(cvjavafakehw PRIVATE ${CMAKE_CURRENT_LIST_DIR}/native/fake_scan_engine_jni.cpp)
