/*
 * The modem power adaptation: the fourteen functions the radio layer binds by name. They power
 * the modem up and down, switch the voice path and the GPS antenna supply, and publish the
 * modem power state in the property "ril.rha.status".
 */
#ifndef RIL_RHA_RHA_H
#define RIL_RHA_RHA_H

#include "cv/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Keeps `callback` (run with 0 when signal 18 arrives), sets the status "0" and installs the
 * signal handler. */
CV_EXPORT void RHA_InitEx(void (*callback)(int));
CV_EXPORT void RHA_DeInit(void);
CV_EXPORT void RHA_RadioPwrOn(void);
CV_EXPORT void RHA_RadioPwrOff(void);
/* 1 when the command device exists, else 0. */
CV_EXPORT int RHA_IsRadioPwrOn(void);
/* 0x02000002: four bytes, most significant first. */
CV_EXPORT unsigned RHA_GetRHAVersion(void);
CV_EXPORT void RHA_ActivateVoicePath(int unused);
CV_EXPORT void RHA_DeactivateVoicePath(int unused);
CV_EXPORT void RHA_GpsAntennaPowerSupplyOn(void);
CV_EXPORT void RHA_GpsAntennaPowerSupplyOff(void);
CV_EXPORT void RHA_SwitchToCDMA(void);
CV_EXPORT void RHA_SwitchToUMTS(void);
CV_EXPORT void RHA_SetBootloaderPin(int level);
/* Answers 0. */
CV_EXPORT int RHA_EnableFWDownload(int enable);

#ifdef __cplusplus
}
#endif

#endif /* RIL_RHA_RHA_H */
