/*
 * Keeps camera settings as string key/value pairs and converts them to and from one text form,
 * key=value entries joined by ';'. set refuses keys or values that contain '=' or ';', so flatten
 * and unflatten round-trip. The numeric setters format text and store it through set. getInt and
 * getPreviewSize parse the text back and give -1 when the key is missing.
 */
#include "camera/CameraParameters.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace android {

const char CameraParameters::KEY_PREVIEW_SIZE[] = "preview-size";
const char CameraParameters::KEY_SUPPORTED_PREVIEW_SIZES[] = "preview-size-values";

String8 CameraParameters::flatten() const {
    std::string text;
    for (const auto& [key, value] : mMap) {
        if (!text.empty()) text += ';';
        text += key + '=' + value;
    }
    return String8(text.c_str(), text.size());
}

void CameraParameters::unflatten(const String8& flattened) {
    // Replaces every earlier entry. Entries without '=' and empty entries between ";;" are
    // skipped, and a repeated key keeps its last value: "a=1;b;a=2" leaves a=2.
    mMap.clear();
    const std::string text(flattened.string(), flattened.length());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) mMap[entry.substr(0, eq)] = entry.substr(eq + 1);
        start = end + 1;
    }
}

void CameraParameters::set(const char* key, const char* value) {
    // Silently ignored: a separator inside either string would split the entry when it is
    // unflattened.
    if (key == nullptr || value == nullptr || strpbrk(key, "=;") || strpbrk(value, "=;")) return;
    mMap[key] = value;
}

void CameraParameters::set(const char* key, int value) {
    // 16 bytes hold any 32-bit int: "-2147483648" needs 11 plus the terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    set(key, text);
}

const char* CameraParameters::get(const char* key) const {
    const auto it = mMap.find(key);
    return it == mMap.end() ? nullptr : it->second.c_str();
}

int CameraParameters::getInt(const char* key) const {
    const char* value = get(key);
    // atoi gives 0 for non-numeric text, so -1 means only that the key is missing.
    return value ? atoi(value) : -1;
}

void CameraParameters::remove(const char* key) {
    mMap.erase(key);
}

void CameraParameters::setPreviewSize(int width, int height) {
    char text[32];
    snprintf(text, sizeof(text), "%dx%d", width, height);
    set(KEY_PREVIEW_SIZE, text);
}

void CameraParameters::getPreviewSize(int* width, int* height) const {
    *width = *height = -1;
    const char* value = get(KEY_PREVIEW_SIZE);
    if (value == nullptr) return;
    int w;
    int h;
    char tail;
    // The trailing %c must not match: "640x480" converts 2 fields, while "640x480p" converts 3 and
    // leaves both at -1.
    if (sscanf(value, "%dx%d%c", &w, &h, &tail) == 2) {
        *width = w;
        *height = h;
    }
}

} // namespace android
