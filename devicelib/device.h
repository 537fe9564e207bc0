/*
 * libdevicetamarind: factory data, battery data and board controls of the unit.
 *
 * Paths handed to the sysfs helpers are device paths ("/sys/..."); they are opened under the
 * device root. Text getters copy at most `len` characters and then a zero byte, so the
 * caller's buffer holds `len + 1` bytes.
 */
#ifndef DEVICELIB_DEVICE_H
#define DEVICELIB_DEVICE_H

#include "cv/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Device model codes. */
#define DEVICEID_VEGA 13
#define DEVICEID_LYRA 14
#define DEVICEID_RIGEL 15

/* LED ids. */
#define LED_GOODREAD 0
#define LED_GLOW_MARK 1
#define LED_NOTIFICATION 2
#define LED_IN_PROGRESS 3

/* Wake-up source ids. */
#define WAKEUP_POWER_KEY 1
#define WAKEUP_RTC_ALARM 2
#define WAKEUP_POWER_IN 3
#define WAKEUP_TRIG_LEFT 4
#define WAKEUP_TRIG_RIGHT 5
#define WAKEUP_TRIG_PISTOL 6
#define WAKEUP_TRIG_FRONT 7
#define WAKEUP_WIFI 8
#define WAKEUP_WWAN 9
#define WAKEUP_ACCELEROMETER 10
#define WAKEUP_TOUCH 11
#define WAKEUP_TRIG_AUTOSCAN 12

/* Battery chemistry codes. */
#define BATTERY_UNKNOWN 0
#define BATTERY_LI_POLY 1
#define BATTERY_LI_ION 2
#define BATTERY_NICD 3
#define BATTERY_NIMH 4

/* Sysfs helpers. */
CV_EXPORT int sysfs_read(const char* path, char* dst, unsigned int len);
CV_EXPORT int sysfs_read_int(const char* path, int* out);
CV_EXPORT int read_int(const char* path);
CV_EXPORT int read_char(const char* path, char* dst, int len);
CV_EXPORT int read_active(const char* path);
CV_EXPORT int write_active(const char* path, int flag);
CV_EXPORT int write_int(const char* path, int value);

/* Battery. */
CV_EXPORT void init_battery(void);
CV_EXPORT int get_battery_capacity(void);
CV_EXPORT int get_battery_production_date(char* dst, int len);
CV_EXPORT int get_battery_week(void);
CV_EXPORT int get_battery_year(void);
CV_EXPORT void get_battery_manufacturer(char* dst, int len);
CV_EXPORT void get_battery_serial_number(char* dst, int len);
CV_EXPORT int get_battery_type(void);

/* Factory data. */
CV_EXPORT int get_gps_type(void);
CV_EXPORT int get_gsm_type(void);
CV_EXPORT int get_reader_type(void);
CV_EXPORT int get_wifi_type(void);
CV_EXPORT int get_bluetooth_type(void);
CV_EXPORT int get_country_id(void);
CV_EXPORT int get_keyboard_type(void);
CV_EXPORT int get_secure_boot_type(void);
CV_EXPORT int get_hardware_rev(void);
CV_EXPORT int is_factory_data_error(void);
CV_EXPORT int get_factory_revision(void);
CV_EXPORT int get_factory_version(void);
CV_EXPORT int get_device_model_ID(void);
CV_EXPORT int get_boot_type(void);
CV_EXPORT int is_secure_boot(void);
CV_EXPORT int get_serial_number(char* buffer, int len);
CV_EXPORT int get_product_number(char* buffer, int len);
CV_EXPORT void set_gps_type(int value);
CV_EXPORT void set_gsm_type(int value);
CV_EXPORT void set_reader_type(int value);
CV_EXPORT void set_wifi_type(int value);
CV_EXPORT void set_keyboard_type(int value);
CV_EXPORT void set_secure_boot_type(int value);
CV_EXPORT int set_serial_number(const char* data, int len);
CV_EXPORT char* get_device_image_path(char* buffer, int len);

/* Load-time platform selection: points the board function objects below at the functions
 * of the unit's board. */
CV_EXPORT void begin(void);

/*
 * Board functions. Each X below has an exported function-pointer object X, pointing at
 * X_vega or X_lyra, and the two board functions themselves.
 */
#define DEVICE_BOARD_FUNCTIONS(F)                                         \
    F(is_wakeup_supported, (int source))                                  \
    F(is_wakeup_active, (int source))                                     \
    F(get_wakeup_reason, (void))                                          \
    F(clear_wakeup, (int source))                                         \
    F(activate_wakeup, (int source))                                      \
    F(set_hardware_variant, (int variant))                                \
    F(get_hardware_variant_desc, (int variant, char* buffer, int len))    \
    F(get_hardware_variant_number, (void))                                \
    F(get_hardware_variants, (int* ids, char** descriptions, int len))    \
    F(lock_touch, (int lock))                                             \
    F(is_touch_locked, (void))                                            \
    F(is_keyboard_locked, (void))                                         \
    F(lock_keyboard, (int lock))                                          \
    F(blink_led, (int led, int count, int on_ms, int off_ms, int colour)) \
    F(set_led, (int led, int colour))                                     \
    F(is_trigger_available, (int key))                                    \
    F(set_trigger_state, (int key, int state))                            \
    F(get_trigger_state, (int key))

#define DEVICE_DECLARE_BOARD_FUNCTION(name, args) \
    CV_EXPORT extern int(*name) args;             \
    CV_EXPORT int name##_vega args;               \
    CV_EXPORT int name##_lyra args;
DEVICE_BOARD_FUNCTIONS(DEVICE_DECLARE_BOARD_FUNCTION)
#undef DEVICE_DECLARE_BOARD_FUNCTION

#ifdef __cplusplus
}
#endif

#endif /* DEVICELIB_DEVICE_H */
