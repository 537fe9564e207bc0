// Client of the engine command protocol. Results: 0 success or a negative code
// (-1 no packet or bad packet, -1/-2 transport write failure, -3 bad argument, -4 unexpected
// reply, -5 repeated data packet, -7 acknowledgement where data was expected, -8 refused).
#pragma once

#include <stdint.h>

#include "Vesk/vesk_packet.h"
#include "cv/export.h"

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

CV_EXPORT int Vesk_open(int mode);
CV_EXPORT int Vesk_close();
CV_EXPORT int Vesk_start();
CV_EXPORT int Vesk_stop();
CV_EXPORT int Vesk_Suspend();
CV_EXPORT int Vesk_Resume();
CV_EXPORT int Vesk_AimOn();
CV_EXPORT int Vesk_AimOff();
CV_EXPORT int Vesk_RestoreDefaultConfiguration();
CV_EXPORT int Vesk_RestoreFactoryConfiguration();
CV_EXPORT int Vesk_GlobalEnable();
CV_EXPORT int Vesk_GlobalDisable();
CV_EXPORT int Vesk_ShutdownDevice();
CV_EXPORT int Vesk_open_config();
CV_EXPORT int Vesk_close_config();

// `out` holds 132 bytes and receives the start of the reply (a property record).
CV_EXPORT int Vesk_get_property(uint16_t id, void* out);
// `out` holds 135 bytes and receives the start of the reply (an extended property record).
CV_EXPORT int Vesk_get_extended_property_V1(uint16_t group, uint16_t id, void* out);
CV_EXPORT int Vesk_set_property(const void* record);
CV_EXPORT int Vesk_set_extended_property_V1(const void* record);

// `buffer` holds 8299 bytes.
CV_EXPORT int Vesk_get_data(void* buffer);
CV_EXPORT int Vesk_send_GetDataSync(void* buffer);

// Returns the value of the reply on success and stores the handle; -1 as handle on failure.
CV_EXPORT int Vesk_open_file(int32_t* handle, const void* name, int name_length);
// Returns the count of the reply on success.
CV_EXPORT int Vesk_write_file(int32_t handle, int32_t position, int length, const void* data);
// Returns the number of bytes copied into `out` on success.
CV_EXPORT int Vesk_read_file(int32_t handle, int32_t position, int length, void* out);
CV_EXPORT int Vesk_close_file(int32_t handle);

} // extern "C"
