/*
 * Looks up updateProgress(int, int) on the object's class once, in the constructor, and calls it
 * on each report; a failed look-up or a Java exception is cleared, so reporting never stops the
 * update.
 */
#include "java_progress.h"

namespace qz2_progress {

JavaProgress::JavaProgress(JNIEnv* env, jobject obj) : mEnv(env), mObj(obj) {
    if (env == nullptr || obj == nullptr) return;
    jclass cls = env->GetObjectClass(obj);
    if (cls == nullptr) {
        env->ExceptionClear();
        return;
    }
    mMethod = env->GetMethodID(cls, "updateProgress", "(II)V");
    if (mMethod == nullptr) env->ExceptionClear();
    // The local class reference is released here, while the looked-up method ID stays in use.
    env->DeleteLocalRef(cls);
}

void JavaProgress::report(int done, int total) {
    if (mMethod == nullptr) return;
    mEnv->CallVoidMethod(mObj, mMethod, done, total);
    if (mEnv->ExceptionCheck()) mEnv->ExceptionClear();
}

} // namespace qz2_progress
