/*
 * Destroys the transport it owns and makes a new one of the type the unit's reader type calls for,
 * then makes it current.
 */
#include "LowLevel/vesk_ll_init.h"

#include <stdio.h>

#include <new>

#include "LowLevel/ferrox_updater_integration.h"
#include "LowLevel/vesk_ll.h"
#include "LowLevel/zirra_updater_integration.h"
#include "device.h"

namespace {

// The transport vesk_ll_init made (the link only borrows it).
IUpdaterIntegration* gOwned = nullptr;
// A deleter that matches the concrete type behind gOwned. The interface's destructor is protected
// and not virtual, so the object can only be deleted as the type it was made as.
void (*gDestroy)(IUpdaterIntegration*) = nullptr;

template <class Transport>
void destroyAs(IUpdaterIntegration* transport) {
    delete static_cast<Transport*>(transport);
}

template <class Transport>
void own() {
    // If allocation fails, gOwned stays null, no transport becomes current, and vesk_ll_* calls
    // return -1.
    gOwned = new (std::nothrow) Transport();
    gDestroy = gOwned != nullptr ? destroyAs<Transport> : nullptr;
}

} // namespace

void vesk_ll_init() {
    // Unhooks the link before the old transport is destroyed, so no call can reach a deleted
    // object.
    fz::setCurrentTransport(nullptr);
    if (gOwned != nullptr) gDestroy(gOwned);
    gOwned = nullptr;
    switch (get_reader_type()) {
        case fz::kReaderFerrox:
            puts("Found Ferrox Reader");
            own<fz::FerroxUpdaterIntegration>();
            break;
        case fz::kReaderZirra:
            puts("Found Zirra Reader ");
            own<fz::ZirraUpdaterIntegration>();
            break;
        default:
            puts("wtf are you doing?");
            break;
    }
    fz::setCurrentTransport(gOwned);
}
