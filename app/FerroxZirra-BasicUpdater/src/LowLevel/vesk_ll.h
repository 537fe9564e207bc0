// The link from the engine protocols to the current byte transport.
#pragma once

#include "LowLevel/updater_integration.h"
#include "cv/export.h"

extern "C" {

// The current transport's operation, or -1 when no transport is current.
CV_EXPORT int vesk_ll_write(unsigned char byte);
CV_EXPORT int vesk_ll_read(unsigned char* byte);
CV_EXPORT int vesk_ll_flush();
// The current transport's low_level_deinit; the transport stays current.
CV_EXPORT void vesk_ll_deinit();

} // extern "C"

namespace fz {

// Makes `transport` (borrowed, may be null) the one every vesk_ll_* call reaches.
void setCurrentTransport(IUpdaterIntegration* transport);
IUpdaterIntegration* currentTransport();

} // namespace fz
