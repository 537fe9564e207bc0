/*
 * Turns the raw hardware codes from the device library into readable names and publishes them as
 * system properties. Each row of kProperties binds a property name to its reader function, its
 * table of code/name pairs and the name used when no code matches. nameOf resolves a code against
 * one row. hwTypeName finds a row by property name and resolves a given code.
 * publishHardwareProperties sets cv.hw.productno first, then calls each row's reader and publishes
 * the name in table order.
 */
#include "hw_props.h"

#include <stddef.h>
#include <string.h>

#include <cutils/properties.h>

#include "device.h"

namespace tools {

namespace {

// One code/name pair; a code matches only by exact equality with the value the reader returns.
struct HwTypeName {
    int code;
    const char* name;
};

// Raw codes of the device library; -1 is HW_NOT_INIT throughout.
constexpr HwTypeName kWifiNames[] = {
        {1, "WIFI_WL127X"},
        {2, "WIFI_WL128X"},
        {3, "WIFI_WL18XX_OLD"},
        {4, "WIFI_WL18XX_SISO"},
        {5, "WIFI_WL18XX_MIMO"},
        {6, "WIFI_WL18XX_MIMO_LYRA"},
        {9, "WIFI_WL18XX_MIMO_RIGEL"},
        {-1, "HW_NOT_INIT"},
};
constexpr HwTypeName kGpsNames[] = {{3, "GPS_UBLOX"}, {-1, "HW_NOT_INIT"}};
constexpr HwTypeName kGsmNames[] = {{1, "GSM_PH8"}, {-1, "HW_NOT_INIT"}};
// The ZIRRA reader codes (15, 240) have no name here.
constexpr HwTypeName kReaderNames[] = {
        {4, "READER_SE4500"},      {6, "READER_QUARZO"},     {7, "READER_QUARZO2"},
        {8, "READER_FERROX"},      {9, "READER_QUARZO_RED"}, {10, "READER_QUARZO2_RED"},
        {18, "READER_QUARZO2_CV"}, {-1, "HW_NOT_INIT"},
};
constexpr HwTypeName kModelNames[] = {
        {13, "DEVICEID_VEGA"},
        {14, "DEVICEID_LYRA"},
        {15, "DEVICEID_RIGEL"},
        {-1, "HW_NOT_INIT"},
};

// One published property. `count` is the length of `names`, and `unknown` is the name given to any
// code outside the table.
struct HwProperty {
    const char* property;
    int (*read)();
    const HwTypeName* names;
    size_t count;
    const char* unknown;
};

// N is deduced from the array reference, so `count` always equals the table's length; for example,
// kGpsNames gives 2.
template <size_t N>
constexpr HwProperty row(const char* property, int (*read)(), const HwTypeName (&names)[N],
                         const char* unknown) {
    return {property, read, names, N, unknown};
}

// The rows are published in this order; a property missing from this table gets nullptr from
// hwTypeName.
const HwProperty kProperties[] = {
        row("cv.hw.wifi", get_wifi_type, kWifiNames, "WIFI_UNKNOWN"),
        row("cv.hw.gps", get_gps_type, kGpsNames, "GPS_UNKNOWN"),
        row("cv.hw.gsm", get_gsm_type, kGsmNames, "GSM_UNKNOWN"),
        row("cv.hw.reader", get_reader_type, kReaderNames, "READER_UNKNOWN"),
        row("cv.hw.modelID", get_device_model_ID, kModelNames, "DEVICEID_UNKNOWN"),
};

// Linear scan where the first match wins. For example, wifi code 7 matches nothing and yields
// "WIFI_UNKNOWN".
const char* nameOf(const HwProperty& p, int code) {
    for (size_t i = 0; i < p.count; ++i) {
        if (p.names[i].code == code) return p.names[i].name;
    }
    return p.unknown;
}

} // namespace

// Property names are compared with strcmp, so cv.hw.productno, which has no row, gives nullptr.
const char* hwTypeName(const char* property, int code) {
    for (const HwProperty& p : kProperties) {
        if (strcmp(p.property, property) == 0) return nameOf(p, code);
    }
    return nullptr;
}

void publishHardwareProperties() {
    // 32 characters and the zero; zero-filled, so a failed read publishes "".
    char productNumber[33] = {};
    get_product_number(productNumber, 32);
    // The product number is published even when the read fails, so the property exists with an
    // empty value rather than being absent.
    property_set("cv.hw.productno", productNumber);
    // Each row's reader is called exactly once per publish, at publish time.
    for (const HwProperty& p : kProperties)
        property_set(p.property, nameOf(p, p.read()));
}

} // namespace tools
