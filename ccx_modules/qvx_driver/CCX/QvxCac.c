/* WMM admission-control frame bodies (ADDTS request, DELTS). */
#include <linux/string.h>

#include "QvxCcxMngr.h"
#include "QvxDrvOs.h"
#include "wlan_driver_params.h"

#define WMM_ACTION_ADDTS_REQ 0
#define WMM_ACTION_DELTS 2
#define CAC_HDR_LEN 4
#define CAC_TSPEC_OFFSET 7
#define CAC_TSPEC_LEN 63
#define CAC_TSPEC_TSRS_LEN 71
#define CAC_DELTS_LEN (CAC_HDR_LEN + CAC_TSPEC_LEN)

_Static_assert(offsetof(NL80211_CAC_params_driver, eid) == CAC_TSPEC_OFFSET,
	       "TSPEC at 7");
_Static_assert(NL80211_CAC_PARAMS_SIZE - CAC_TSPEC_OFFSET == CAC_TSPEC_TSRS_LEN,
	       "TSPEC and TSRS end the record");

/* The TSPEC and TSRS elements of a report, copied to |dest|. */
int trafficAdmCtrl_buildTSPec(const u8 *record, u8 *dest)
{
	if (!record || !dest)
		return CCX_ERROR;
	memcpy(dest, record + CAC_TSPEC_OFFSET, CAC_TSPEC_TSRS_LEN);
	return CCX_SUCCESS;
}

/*
 * A zeroed frame body of |size| bytes starting with the WMM header, handed
 * to |tx|; the driver manager frees it after sending.
 */
static u8 *cac_frame_alloc(ccx_tx_param_t *tx, u32 size, u8 action, u8 token)
{
	u8 *buff = os_mem_alloc_len(size);

	if (!buff) {
		QVX_ERR("MEMORY UNALLOCATED !!");
		return NULL;
	}
	memset(buff, 0, size);
	buff[0] = WMM_CATEGORY_QOS;
	buff[1] = action;
	buff[2] = token;
	buff[3] = 0;
	tx->pkt_type = CCX_TX_TYPE_CAC;
	tx->buff = buff;
	tx->buff_size = size;
	return buff;
}

/* A report shorter than the whole record is refused: it is read up to 78. */
static bool cac_report_valid(ccx_tx_param_t *tx, u32 length, const u8 *record)
{
	if (!tx || !record) {
		QVX_ERR("The handles are not received");
		return false;
	}
	return length >= NL80211_CAC_PARAMS_SIZE;
}

int trafficAdmCtrl_sendAdmissionReq(ccx_tx_param_t *tx, u32 length, u8 *record)
{
	int status;
	u8 *buff;

	QVX_TRACE("%s :FUNC EXIT", __func__);
	if (!cac_report_valid(tx, length, record)) {
		status = CCX_INVALID_PRM;
		goto out;
	}
	buff = cac_frame_alloc(tx, length - 3, WMM_ACTION_ADDTS_REQ, record[0]);
	if (!buff) {
		status = CCX_ERR_MEM;
		goto out;
	}
	status = trafficAdmCtrl_buildTSPec(record, buff + CAC_HDR_LEN);
	if (status)
		QVX_ERR("Failure in building tspec");
	else
		QVX_TRACE("Success in building tspec along with tsrs");
out:
	QVX_TRACE("%s :FUNC EXIT", __func__);
	return status;
}

int trafficAdmCtrl_sendDeltsFrame(ccx_tx_param_t *tx, u32 length, u8 *record)
{
	int status = CCX_SUCCESS;
	u8 *buff;

	QVX_TRACE("%s :FUNC EXIT", __func__);
	if (!cac_report_valid(tx, length, record)) {
		status = CCX_INVALID_PRM;
		goto out;
	}
	buff = cac_frame_alloc(tx, CAC_DELTS_LEN, WMM_ACTION_DELTS, 0);
	if (!buff) {
		status = CCX_ERR_MEM;
		goto out;
	}
	memcpy(buff + CAC_HDR_LEN, record + CAC_TSPEC_OFFSET, CAC_TSPEC_LEN);
out:
	QVX_TRACE("%s :FUNC EXIT", __func__);
	return status;
}
