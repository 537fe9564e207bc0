// Camera engine stub of the LumoraEl imagers (reader types 16 and 17): the engine is
// initialised at construction with a fixed frame size, and libKDX's CI_Init is accepted as is.
#pragma once

#include "CKDXMobileStub.h"

class CKDXLumoraElMobileStub : public CKDXMobileStub {
  public:
    // Initialises the engine at 1408 x 800 for reader type 17, else at 640 x 480.
    CKDXLumoraElMobileStub(scantokdx::ImagerEngine engine, int readerType);
    ~CKDXLumoraElMobileStub() override;

    KDX_INT CI_Init(const CKDX_Camera_InitParams& params) override;
};
