// Client of the engine command protocol. Results: 0 success or a negative code
// (-1 no packet or bad packet, -1/-2 transport write failure, -3 bad argument, -4 unexpected
// reply, -5 repeated data packet, -7 acknowledgement where data was expected, -8 refused).
#pragma once

#include <stdint.h>

#include "Common/export.h"
#include "Vesk/vesk_packet.h"

namespace fz {

// Size of the shared receive buffer, and of the data buffers callers hand in.
constexpr uint32_t kVeskReceiveCapacity = 8299;
// Output sizes of the property reads.
constexpr uint32_t kVeskPropertyOut = 132;
constexpr uint32_t kVeskExtendedPropertyOut = 135;
constexpr int kVeskMaxFileName = 19;
constexpr int kVeskMaxFileData = 4096;

} // namespace fz

// One command exchange: write_pkt, then read_pkt into msg->rx_buffer. No retry.
int vesk_transact(_Msg_Param* msg);
// A command with an empty payload, answered into the receive buffer.
int vesk_simple_command(uint8_t opcode);

extern "C" {

FZ_EXPORT int Vesk_open(int mode);
FZ_EXPORT int Vesk_close();
FZ_EXPORT int Vesk_start();
FZ_EXPORT int Vesk_stop();
FZ_EXPORT int Vesk_Suspend();
FZ_EXPORT int Vesk_Resume();
FZ_EXPORT int Vesk_AimOn();
FZ_EXPORT int Vesk_AimOff();
FZ_EXPORT int Vesk_RestoreDefaultConfiguration();
FZ_EXPORT int Vesk_RestoreFactoryConfiguration();
FZ_EXPORT int Vesk_GlobalEnable();
FZ_EXPORT int Vesk_GlobalDisable();
FZ_EXPORT int Vesk_ShutdownDevice();
FZ_EXPORT int Vesk_open_config();
FZ_EXPORT int Vesk_close_config();

// `out` holds 132 bytes and receives the start of the reply (a property record).
FZ_EXPORT int Vesk_get_property(uint16_t id, void* out);
// `out` holds 135 bytes and receives the start of the reply (an extended property record).
FZ_EXPORT int Vesk_get_extended_property_V1(uint16_t group, uint16_t id, void* out);
FZ_EXPORT int Vesk_set_property(const void* record);
FZ_EXPORT int Vesk_set_extended_property_V1(const void* record);

// `buffer` holds 8299 bytes.
FZ_EXPORT int Vesk_get_data(void* buffer);
FZ_EXPORT int Vesk_send_GetDataSync(void* buffer);

// Returns the value of the reply on success and stores the handle; -1 as handle on failure.
FZ_EXPORT int Vesk_open_file(int32_t* handle, const void* name, int name_length);
// Returns the count of the reply on success.
FZ_EXPORT int Vesk_write_file(int32_t handle, int32_t position, int length, const void* data);
// Returns the number of bytes copied into `out` on success.
FZ_EXPORT int Vesk_read_file(int32_t handle, int32_t position, int length, void* out);
FZ_EXPORT int Vesk_close_file(int32_t handle);

} // extern "C"
