// Reference-counted objects of the Android platform interfaces: a RefBase is deleted when its
// last strong reference (sp<>) goes away.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <utility>
#include "cv/export.h"

namespace android {

// Copying is deleted so two objects never share one count, and the protected constructor lets only
// derived classes be made.
class CV_EXPORT RefBase {
  public:
    void incStrong(const void* id) const;
    // Deletes the object when this was the last strong reference.
    void decStrong(const void* id) const;
    int32_t getStrongCount() const;

    RefBase(const RefBase&) = delete;
    RefBase& operator=(const RefBase&) = delete;

  protected:
    RefBase();
    virtual ~RefBase();

  private:
    // Atomic so references on several threads can change it together; mutable so the const
    // incStrong and decStrong can.
    mutable std::atomic<int32_t> mStrong;
};

// Strong reference to a RefBase-derived object.
template <typename T>
class sp {
  public:
    sp() = default;
    sp(std::nullptr_t) {}
    // Takes a strong reference at once; a null pointer is held without any count change.
    sp(T* other) : mPtr(other) { acquire(); }
    sp(const sp& other) : mPtr(other.mPtr) { acquire(); }
    // Moves the reference across with no count change, leaving the source null.
    sp(sp&& other) noexcept : mPtr(std::exchange(other.mPtr, nullptr)) {}
    template <typename U>
    sp(const sp<U>& other) : mPtr(other.get()) {
        acquire();
    }
    ~sp() { release(); }

    // Goes through reset, so self-assignment with a count of 1 goes 1 to 2 to 1 and never deletes
    // the object.
    sp& operator=(const sp& other) { return reset(other.mPtr); }
    sp& operator=(sp&& other) noexcept {
        // Without this check a self-move would release the only reference and then keep the freed
        // pointer, since exchange hands the old value back.
        if (this != &other) {
            release();
            mPtr = std::exchange(other.mPtr, nullptr);
        }
        return *this;
    }
    sp& operator=(T* other) { return reset(other); }
    template <typename U>
    sp& operator=(const sp<U>& other) {
        return reset(other.get());
    }

    void clear() { reset(nullptr); }
    T* get() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    T* operator->() const { return mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }

    template <typename U>
    bool operator==(const sp<U>& o) const {
        return mPtr == o.get();
    }
    template <typename U>
    bool operator!=(const sp<U>& o) const {
        return mPtr != o.get();
    }
    // Compares pointers only; no reference is taken.
    bool operator==(const T* o) const { return mPtr == o; }
    bool operator!=(const T* o) const { return mPtr != o; }
    bool operator==(std::nullptr_t) const { return mPtr == nullptr; }
    bool operator!=(std::nullptr_t) const { return mPtr != nullptr; }

  private:
    void acquire() {
        if (mPtr) mPtr->incStrong(this);
    }
    void release() {
        if (mPtr) mPtr->decStrong(this);
    }
    sp& reset(T* other) {
        // Take the new reference first: `other` may be owned by the old object.
        if (other) other->incStrong(this);
        T* old = std::exchange(mPtr, other);
        if (old) old->decStrong(this);
        return *this;
    }

    T* mPtr = nullptr;
};

// Lets nullptr stand on the left of == and !=.
template <typename T>
bool operator==(std::nullptr_t, const sp<T>& p) {
    return p == nullptr;
}
template <typename T>
bool operator!=(std::nullptr_t, const sp<T>& p) {
    return p != nullptr;
}

} // namespace android
