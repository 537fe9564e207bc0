/* Radio management: the capability element and the beacon report. */
#include "QvxCcxMngr.h"

enum rm_state {
	NO_RM = 0,
	RM_STATE_NORMAL = 1,
	RM_STATE_AP_RADIO_SCAN = 2,
	RM_STATE_CLIENT_WALKABOUT = 3,
};

typedef struct {
	u8 eleID;
	u8 len;
	u8 ciscoAironetOUI[3];
	u8 version;
	u8 rmState[2]; /* little-endian */
} ccx_radioManagmentCapability_IE_t;

_Static_assert(sizeof(ccx_radioManagmentCapability_IE_t) == 8,
	       "radio-management capability element: 8 bytes");

int measurementMgr_radioMngtCapabilityBuild(struct ccx_bld_info *info)
{
	const ccx_radioManagmentCapability_IE_t ie = {
		.eleID = 0xDD,
		.len = sizeof(ie) - 2,
		.ciscoAironetOUI = {0x00, 0x40, 0x96},
		.version = 1,
		.rmState = {RM_STATE_NORMAL, 0},
	};

	return ccx_ie_add(info, &ie, sizeof(ie), __func__);
}

/* The measurement report is built by mac80211: nothing to add here. */
int measurement_mgr_ccx_build_beacon_report(struct qvx_ccx_interface *ccx,
					    struct ccx_bld_info *info)
{
	(void)ccx;
	(void)info;
	return CCX_SUCCESS;
}
