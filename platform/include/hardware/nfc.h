/* NFC module: describes the board's PN544 controller to the NFC stack. */
#ifndef HARDWARE_NFC_H
#define HARDWARE_NFC_H

#include <stdint.h>

#include <hardware/hardware.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NFC_HARDWARE_MODULE_ID "nfc"
#define NFC_PN544_CONTROLLER "pn544"

typedef enum {
    PN544_LINK_TYPE_UART = 0,
    PN544_LINK_TYPE_I2C = 1,
    PN544_LINK_TYPE_USB = 2,
} nfc_pn544_linktype;

typedef struct {
    struct hw_device_t common;
    /* EEPROM settings the stack writes into the controller at start-up: num_eeprom_settings
     * entries of 4 bytes, each {0x00, address high byte, address low byte, value}. */
    uint32_t num_eeprom_settings;
    const uint8_t* eeprom_settings;
    nfc_pn544_linktype linktype;
    const char* device_node;
    uint8_t enable_i2c_workaround;
    uint8_t i2c_device_address;
} nfc_pn544_device_t;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(offsetof(nfc_pn544_device_t, num_eeprom_settings) == CV_LAYOUT(64, 120),
              "nfc_pn544_device_t layout");
static_assert(offsetof(nfc_pn544_device_t, eeprom_settings) == CV_LAYOUT(68, 128),
              "nfc_pn544_device_t layout");
static_assert(offsetof(nfc_pn544_device_t, linktype) == CV_LAYOUT(72, 136),
              "nfc_pn544_device_t layout");
static_assert(offsetof(nfc_pn544_device_t, device_node) == CV_LAYOUT(76, 144),
              "nfc_pn544_device_t layout");
static_assert(offsetof(nfc_pn544_device_t, enable_i2c_workaround) == CV_LAYOUT(80, 152),
              "nfc_pn544_device_t layout");
static_assert(offsetof(nfc_pn544_device_t, i2c_device_address) == CV_LAYOUT(81, 153),
              "nfc_pn544_device_t layout");
static_assert(sizeof(nfc_pn544_device_t) == CV_LAYOUT(84, 160), "nfc_pn544_device_t layout");
#endif

#endif /* HARDWARE_NFC_H */
