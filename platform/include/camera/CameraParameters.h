// Camera settings as the camera service exchanges them: a flattened text "key=value;key=value".
#pragma once

#include <map>
#include <string>

#include <utils/String8.h>
#include "cv/export.h"

namespace android {

class CV_EXPORT CameraParameters {
  public:
    CameraParameters() = default;
    explicit CameraParameters(const String8& flattened) { unflatten(flattened); }

    // Keys in sorted order, joined as "key=value" with ';'.
    String8 flatten() const;
    // Replaces the settings with those of `flattened`; entries without '=' are skipped.
    void unflatten(const String8& flattened);

    // Keys and values may not contain '=' or ';': such a pair is ignored.
    void set(const char* key, const char* value);
    void set(const char* key, int value);
    // The value, or nullptr when the key is not set.
    const char* get(const char* key) const;
    // The value as a decimal number, or -1 when it is not set.
    int getInt(const char* key) const;
    void remove(const char* key);

    void setPreviewSize(int width, int height);
    // -1 x -1 when no preview size is set or it does not parse.
    void getPreviewSize(int* width, int* height) const;

    // Current preview size, "<width>x<height>".
    static const char KEY_PREVIEW_SIZE[];
    // Preview sizes the camera offers: "<width>x<height>" entries separated by ','.
    static const char KEY_SUPPORTED_PREVIEW_SIZES[];

  private:
    std::map<std::string, std::string> mMap;
};

} // namespace android
