// Factory data: one attribute file per key under the factory-data device.
#include <stdio.h>
#include <string.h>

#include <string>

#include <log/log.h>

#include "device.h"
#include "devicelib_internal.h"

namespace {

// readFactoryText's upper bound: a length above it, or a negative one, returns -1 before any file
// is opened.
constexpr int kMaxNumberLen = 32;

// The key is appended as it is: "gps_type" gives
// "/sys/devices/platform/factory_data/factory_data_gps_type".
std::string factoryPath(const char* key) {
    return std::string("/sys/devices/platform/factory_data/factory_data_") + key;
}

// The file's value, or `fallback` (logged with `message`) when it is negative or unreadable.
int readFactoryInt(const char* key, int fallback, const char* message) {
    const std::string path = factoryPath(key);
    const int value = read_int(path.c_str());
    // Any negative result counts as a failure, so a file that holds a negative number also gets
    // the fallback.
    if (value < 0) {
        ALOGW(message, path.c_str());
        return fallback;
    }
    return value;
}

int readUnknownFallback(const char* key) {
    // Every get_*_type reader and get_country_id use this path, with 0 as the fallback.
    return readFactoryInt(key, 0, "error for %s , fallback to UNKNOWN");
}

void writeFactoryInt(const char* key, int value, const char* failure) {
    // 16 bytes hold any 32-bit int in decimal: at most 11 characters plus the zero byte. The
    // setters return nothing, so a failed write only shows in the log.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    if (devicelib::writeNode(factoryPath(key).c_str(), text, strlen(text)) != 0) {
        ALOGD("%s", failure);
    }
}

int readFactoryText(const char* key, char* buffer, int len) {
    if (len > kMaxNumberLen || len < 0) return -1;
    return read_char(factoryPath(key).c_str(), buffer, len);
}

} // namespace

extern "C" {

int get_gps_type(void) {
    return readUnknownFallback("gps_type");
}

int get_gsm_type(void) {
    return readUnknownFallback("gsm_type");
}

int get_reader_type(void) {
    return readUnknownFallback("reader_type");
}

int get_wifi_type(void) {
    return readUnknownFallback("wifi_type");
}

int get_bluetooth_type(void) {
    return readUnknownFallback("bluetooth_type");
}

int get_country_id(void) {
    return readUnknownFallback("country_id");
}

int get_secure_boot_type(void) {
    return readUnknownFallback("secure_boot_type");
}

int get_keyboard_type(void) {
    // On vega the key is never read. get_device_model_ID itself reads factory_revision and
    // possibly device_id, so each call can read three files.
    if (get_device_model_ID() == DEVICEID_VEGA) return 0;
    return readUnknownFallback("keyboard_type");
}

int get_hardware_rev(void) {
    const std::string path = factoryPath("hardware_rev");
    const int rev = read_int(path.c_str());
    // An unreadable or negative revision gives 4096. Values from 128 upward give 0, and 0 to 127
    // are returned as read.
    if (rev < 0) {
        ALOGW("error for %s", path.c_str());
        return 4096;
    }
    if (rev >= 128) {
        ALOGW("get_hardware_rev: Workaround: hw_rev 3130 --> 0 (ES0)\n");
        return 0;
    }
    return rev;
}

int is_factory_data_error(void) {
    // An unreadable file counts as an error: the fallback 1 maps to 1, as does any non-zero value.
    return readFactoryInt("factory_error", 1, "error for %s , fallback to ERROR") != 0 ? 1 : 0;
}

int get_factory_revision(void) {
    return readFactoryInt("factory_revision", -1, "error for %s , fallback to -1");
}

int get_factory_version(void) {
    return readFactoryInt("version", -1, "error for %s , fallback to -1");
}

int get_device_model_ID(void) {
    // Revision 0 reports vega without reading device_id. An unreadable revision gives -1, so the
    // code falls through to device_id.
    if (get_factory_revision() == 0) {
        ALOGW("%s : Factory Revision 0 --> Set device id to VEGA\n", "get_device_model_ID");
        return DEVICEID_VEGA;
    }
    return readFactoryInt("device_id", 0, "error for %s , fallback to UNKNOWN\n");
}

int get_boot_type(void) {
    return 0;
}

int is_secure_boot(void) {
    const int type = get_secure_boot_type();
    // readUnknownFallback gives 0 for an unreadable file, so that case also returns 1.
    return type == 49 || type == 0 ? 1 : 0;
}

int get_serial_number(char* buffer, int len) {
    return readFactoryText("serial_number", buffer, len);
}

int get_product_number(char* buffer, int len) {
    return readFactoryText("product_number", buffer, len);
}

void set_gps_type(int value) {
    writeFactoryInt("gps_type", value, "set_gps_type write file fail");
}

void set_gsm_type(int value) {
    writeFactoryInt("gsm_type", value, "set_gsm_type write file fail");
}

void set_reader_type(int value) {
    writeFactoryInt("reader_type", value, "set_reader_type write file fail");
}

void set_wifi_type(int value) {
    writeFactoryInt("wifi_type", value, "set_wifi_type write file fail");
}

void set_keyboard_type(int value) {
    writeFactoryInt("keyboard_type", value, "set_keyboard_type write file fail");
}

void set_secure_boot_type(int value) {
    writeFactoryInt("secure_boot_type", value, "secure_boot_type write file fail");
}

int set_serial_number(const char* data, int len) {
    // The node gets exactly len bytes in one write. A node that does not open (-1) and a failed or
    // short write (-2) both return -1, but only the second is logged.
    if (len < 0) return -1;
    const int result = devicelib::writeNode(factoryPath("serial_number").c_str(), data,
                                            static_cast<size_t>(len));
    if (result == -2) ALOGD("set_serial_number write file fail");
    return result == 0 ? 0 : -1;
}

char* get_device_image_path(char* buffer, int len) {
    // At most len bytes of "none" are copied. A length of 0 or less leaves the buffer untouched,
    // and the buffer is returned either way.
    if (len > 0) strncpy(buffer, "none", static_cast<size_t>(len));
    return buffer;
}

} // extern "C"
