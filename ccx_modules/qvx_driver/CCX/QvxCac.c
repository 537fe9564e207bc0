/* WMM admission-control frame bodies (ADDTS request, DELTS). */
#include "QvxCcxMngr.h"

/* Not built yet: every report is refused and nothing is sent. */
int trafficAdmCtrl_sendAdmissionReq(ccx_tx_param_t *tx, u32 length, u8 *record)
{
	(void)tx;
	(void)length;
	(void)record;
	return CCX_INVALID_PRM;
}

int trafficAdmCtrl_sendDeltsFrame(ccx_tx_param_t *tx, u32 length, u8 *record)
{
	(void)tx;
	(void)length;
	(void)record;
	return CCX_INVALID_PRM;
}
