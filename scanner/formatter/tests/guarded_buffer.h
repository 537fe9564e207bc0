// A byte buffer for conversions: the first `size` bytes are the caller's, the guard bytes after
// them must stay untouched.
#pragma once

#include <string>

namespace formatter_test {

class GuardedBuffer {
  public:
    static constexpr char kGuard = '~';
    static constexpr int kGuardBytes = 8;

    // `size` bytes holding content, then '.' up to size.
    explicit GuardedBuffer(int size, const std::string& content = "")
        : mSize(size), mBytes(content.substr(0, size)) {
        mBytes.append(size - mBytes.size(), '.');
        mBytes.append(kGuardBytes, kGuard);
    }

    signed char* data() { return reinterpret_cast<signed char*>(mBytes.data()); }
    char* chars() { return mBytes.data(); }
    int size() const { return mSize; }
    // The first n bytes as text.
    std::string text(int n) const { return mBytes.substr(0, n < 0 ? 0 : n); }
    std::string all() const { return mBytes.substr(0, mSize); }
    bool guardIntact() const { return mBytes.substr(mSize) == std::string(kGuardBytes, kGuard); }

  private:
    int mSize;
    std::string mBytes;
};

} // namespace formatter_test
