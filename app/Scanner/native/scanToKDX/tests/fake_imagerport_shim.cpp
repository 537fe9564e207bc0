// The stand-in libimagerport2.so: getscanengine over the recording engine. Built also without
// it, for the stub's check of the factory symbol.
#include "cv/export.h"
#include "fake_imagerport.h"

#ifndef FAKEIMAGER_WITHOUT_GETSCANENGINE
extern "C" CV_EXPORT scan_engine_device* getscanengine(int version) {
    return fakeimager::getScanEngine(version);
}
#endif
