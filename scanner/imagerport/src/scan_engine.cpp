// getscanengine and the operations of the table that are not part of the engine's life cycle:
// engine commands, properties, hardware controls.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <log/log.h>

#include "device.h"
#include "engine.h"
#include "engine_channel.h"

// The records the bridge compiles against.
static_assert(sizeof(SE_init_Parameters) == CV_LAYOUT(12, 16), "SE_init_Parameters layout");
static_assert(offsetof(SE_init_Parameters, width) == CV_LAYOUT(4, 8), "SE_init_Parameters layout");
static_assert(offsetof(SE_Property, length) == 8, "SE_Property layout");
static_assert(offsetof(SE_Property, value) == CV_LAYOUT(12, 16), "SE_Property layout");
static_assert(sizeof(SE_Property) == CV_LAYOUT(16, 24), "SE_Property layout");
// With init one slot past version and getHwControl at slot 14 of 15, each slot is one pointer
// wide, and the record holds version plus the fourteen entries that createTable fills.
static_assert(offsetof(scan_engine_device, init) == CV_LAYOUT(4, 8), "scan_engine_device layout");
static_assert(offsetof(scan_engine_device, getHwControl) == CV_LAYOUT(56, 112),
              "scan_engine_device layout");
static_assert(sizeof(scan_engine_device) == CV_LAYOUT(60, 120), "scan_engine_device layout");

namespace {

// These are the table versions getscanengine accepts; the version is only stored in the table and
// never used to choose entries.
constexpr int kMinVersion = 1;
constexpr int kMaxVersion = 4;

// Reader types with an engine behind this table.
constexpr int kAcceptedReaderTypes[] = {6, 7, 8, 9, 10, 15, 18, 240};

struct EngineModel {
    int readerType;
    const char* model;
};

// Looked up by the current reader type for the engine-model property; each type appears once, and
// several types share one model name.
constexpr EngineModel kEngineModels[] = {
        {4, "SE4500"},  {5, "SE4750"},  {6, "KR7341"},  {9, "KR7341"},
        {7, "KR7452"},  {10, "KR7452"}, {18, "KR7452"}, {8, "KR6341"},
        {13, "KR7342"}, {14, "KR7342"}, {15, "ZIRRA"},  {240, "ZIRRA"},
};

// Only this reader type answers the serial-port property.
constexpr int kSerialReaderType = 8;
constexpr char kSerialPort[] = "/dev/ttyO3";

// Built by the first getscanengine call that passes and returned to each later one; a later
// caller's version is not written into it.
scan_engine_device* gTable = nullptr;

// Values handed out by getProperty, one slot per property id.
char gModelValue[16];
// Each slot is static so the pointer left in SE_Property stays valid after getProperty returns;
// the next query of the same id rewrites it.
char gSerialPortValue[16];

bool accepted(int readerType) {
    for (int type : kAcceptedReaderTypes) {
        if (type == readerType) return true;
    }
    return false;
}

// Copies at most slotSize-1 characters, always terminates, and reports a length that counts the
// terminator, so "KR7452" gives 7.
int answerProperty(SE_Property* property, char* slot, size_t slotSize, const char* value) {
    strncpy(slot, value, slotSize - 1);
    slot[slotSize - 1] = '\0';
    property->value = slot;
    property->length = static_cast<int32_t>(strlen(slot) + 1);
    return 1;
}

int se_hw_write_command(unsigned char address, unsigned char* data, unsigned long length) {
    // Checked while still unsigned long: casting first would turn 0x100000004 into 4 where long is
    // 64 bits, and it would pass.
    if (length > static_cast<unsigned long>(imagerport::kMaxTransferLength)) return 0;
    return WriteCmd(static_cast<char>(address), data, static_cast<int>(length)) ? 1 : 0;
}

int se_hw_read_command(unsigned char address, unsigned char* data, unsigned long length) {
    if (length > static_cast<unsigned long>(imagerport::kMaxTransferLength)) return 0;
    return ReadCmd(static_cast<char>(address), data, static_cast<int>(length)) ? 1 : 0;
}

// Accepts and ignores every property, answering success.
int se_hw_setProperty(SE_Property*) {
    return 1;
}

int se_hw_getProperty(SE_Property* property) {
    if (property == nullptr) return 0;
    const int readerType = imagerport::gEngine.readerType;
    switch (property->id) {
        case SE_PROPERTY_ENGINE_MODEL:
            for (const EngineModel& m : kEngineModels) {
                if (m.readerType == readerType) {
                    return answerProperty(property, gModelValue, sizeof(gModelValue), m.model);
                }
            }
            return 0;
        case SE_PROPERTY_ENGINE_SERIAL_PORT:
            if (readerType != kSerialReaderType) return 0;
            return answerProperty(property, gSerialPortValue, sizeof(gSerialPortValue),
                                  kSerialPort);
        default:
            return 0;
    }
}

// Hardware controls are accepted without effect; getHwControl leaves its out value untouched.
int se_hw_setHwControl(int, int) {
    return 1;
}

int se_hw_getHwControl(int, int*) {
    return 1;
}

scan_engine_device* createTable(int version) {
    // A null result here makes getscanengine answer null without keeping any table.
    auto* table = static_cast<scan_engine_device*>(calloc(1, sizeof(scan_engine_device)));
    if (table == nullptr) return nullptr;
    table->version = version;
    table->init = se_hw_init;
    table->deinit = se_hw_deinit;
    table->start = se_hw_start;
    table->stop = se_hw_stop;
    table->register_callback = se_hw_register_callback;
    table->memory_map = se_hw_memory_map;
    table->acquire_frame = se_hw_acquire_frame;
    table->write_command = se_hw_write_command;
    table->read_command = se_hw_read_command;
    table->set_enable = se_hw_set_enable;
    table->setProperty = se_hw_setProperty;
    table->getProperty = se_hw_getProperty;
    table->setHwControl = se_hw_setHwControl;
    table->getHwControl = se_hw_getHwControl;
    return table;
}

} // namespace

extern "C" scan_engine_device* getscanengine(int version) {
    ALOGI(" ## %s ## ", "scan_engine_device* getscanengine(int)");
    if (version < kMinVersion || version > kMaxVersion) {
        ALOG(LOG_FATAL, LOG_TAG, "Version number not supported");
        return nullptr;
    }
    // Remembered so that a rejected reader type frees only a table made by this call; one handed
    // out earlier stays live for its holders.
    const bool created = gTable == nullptr;
    if (created) {
        gTable = createTable(version);
        if (gTable == nullptr) return nullptr;
    }

    imagerport::EngineState& engine = imagerport::gEngine;
    // The reader type is read afresh on every call, so the same table can be returned for a
    // different engine.
    engine.readerType = get_reader_type();
    // Reset first so that only types 7 and 18 can end up marked; the probe exchanges messages with
    // the engine, so other types send nothing.
    engine.oldFirmware = false;
    if (engine.readerType == 7 || engine.readerType == 18) {
        engine.oldFirmware = !imagerport::isNewQuarzo2FW();
    }
    if (accepted(engine.readerType)) return gTable;

    ALOG(LOG_FATAL, LOG_TAG, "Cannot detect BSP installed scanner");
    if (created) {
        free(gTable);
        gTable = nullptr;
    }
    return nullptr;
}
