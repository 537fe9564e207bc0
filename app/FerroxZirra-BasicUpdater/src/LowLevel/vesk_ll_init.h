// Chooses the byte transport of the link by the unit's reader type.
#pragma once

#include "cv/export.h"

// Reader types with a transport.
namespace fz {
constexpr int kReaderFerrox = 8;
constexpr int kReaderZirra = 15;
} // namespace fz

extern "C" {

// 8: the UART transport, 15: the SPI transport, else none ("wtf are you doing?"). Opens and
// powers nothing; the transport it replaces is destroyed (descriptors closed, power as is).
CV_EXPORT void vesk_ll_init();

} // extern "C"
