package com.corvane.server;

import com.corvane.definitions.Battery;

/** Fixture of the device-information service: its natives, as the service declares them. */
public class DeviceManager {
    static {
        System.loadLibrary("corvane_servers");
    }

    static native void native_activate_wakeup(int source);
    static native void native_clear_wakeup(int source);
    static native boolean native_is_wakeup_supported(int source);
    static native boolean native_is_wakeup_active(int source);
    static native int native_get_wakeup_reason();
    static native Battery.BatteryInfos native_get_battery_info();
    static native int native_get_battery_type();
    static native int native_get_boot_type();
    static native int native_get_GPS_type();
    static native int native_get_GSM_type();
    static native int native_get_reader_type();
    static native int native_get_WIFI_type();
    static native int native_get_bluetooth_type();
    static native int native_get_country_id();
    static native int native_get_keyboard_type();
    static native void native_set_keyboard_type(int type);
    static native boolean native_is_secure_boot();
    static native int native_get_hardware_revision();
    static native int native_get_factory_revision();
    static native int native_get_factory_version();
    static native boolean native_set_keyboard_lock(boolean lock);
    static native boolean native_get_keyboard_lock();
    static native boolean native_set_touch_lock(boolean lock);
    static native boolean native_get_touch_lock();
    static native int native_get_device_model_id();
    static native String native_get_serial_number();
    static native String native_get_product_number();
    static native String native_get_device_image_path();
    static native boolean native_is_factory_data_error();
    static native boolean native_is_modem_on();
    static native void native_shutdown_modem();
}
