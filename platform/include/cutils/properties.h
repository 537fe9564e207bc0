// Android system properties. On the host each property is one file under
// $CV_DEVICE_ROOT/data/property/, named after the property.
#pragma once

#define PROPERTY_KEY_MAX 32
#define PROPERTY_VALUE_MAX 92

#ifdef __cplusplus
extern "C" {
#endif

// Copies the value (or `default_value` when unset) into `value`, which holds PROPERTY_VALUE_MAX
// bytes, and answers its length.
int property_get(const char* key, char* value, const char* default_value);
// Answers 0, or -1 (name or value too long, store not writable).
int property_set(const char* key, const char* value);

#ifdef __cplusplus
}
#endif
