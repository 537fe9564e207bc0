// Progress reports to the Java updater object's updateProgress(int, int). The method is looked
// up once per report target; a missing class or method means no reports. A failed look-up or an
// exception thrown by the method is cleared, so the update goes on.
#pragma once

#include <jni.h>

namespace qz2_progress {

class JavaProgress {
  public:
    // Either may be null: no reports.
    JavaProgress(JNIEnv* env, jobject obj);
    JavaProgress(const JavaProgress&) = delete;
    JavaProgress& operator=(const JavaProgress&) = delete;

    void report(int done, int total);

  private:
    JNIEnv* mEnv; // set in ctor, never changes
    jobject mObj; // set in ctor, never changes
    jmethodID mMethod = nullptr;
};

} // namespace qz2_progress
