/*
 * Forwards each vesk_ll_* call to the one borrowed transport set by setCurrentTransport, and
 * answers -1 when none is set. Deinit leaves the pointer in place.
 */
#include "LowLevel/vesk_ll.h"

namespace {

// The transport chosen for the engine; null until one is chosen.
IUpdaterIntegration* gTransport = nullptr;

} // namespace

void fz::setCurrentTransport(IUpdaterIntegration* transport) {
    gTransport = transport;
}

IUpdaterIntegration* fz::currentTransport() {
    return gTransport;
}

int vesk_ll_write(unsigned char byte) {
    return gTransport != nullptr ? gTransport->low_level_write(byte) : -1;
}

int vesk_ll_read(unsigned char* byte) {
    // A null target byte is refused just like a missing transport, before the transport is
    // touched.
    if (gTransport == nullptr || byte == nullptr) {
        return -1;
    }
    return gTransport->low_level_read(*byte);
}

int vesk_ll_flush() {
    return gTransport != nullptr ? gTransport->low_level_flush() : -1;
}

void vesk_ll_deinit() {
    if (gTransport != nullptr) {
        gTransport->low_level_deinit();
    }
}
