/*
 * CCX manager: attach/detach, association elements, notifications and the
 * classification of received frames.
 */
#include <asm/unaligned.h>
#include <linux/slab.h>
#include <linux/string.h>

#include "QvxCcxMngr.h"
#include "QvxDrvOs.h"

#define CCX_SUPPORTED_VERSION 4
#define CCX_MIN_PKT_LEN 26
#define FC_TYPE_MASK 0x000C
#define FC_TYPE_MGMT 0x0000
#define FC_TYPE_DATA 0x0008

_Static_assert(offsetof(struct ccx_conn_info, cckm_ie) == 30, "cckm_ie at 30");
_Static_assert(offsetof(struct ccx_conn_info, curr_tspec) == 90,
	       "curr_tspec at 90");
_Static_assert(offsetof(struct ccx_conn_info, curr_tsrs_ie) == 153,
	       "curr_tsrs_ie at 153");
_Static_assert(sizeof(struct ccx_conn_info) == CCX_CONN_INFO_SIZE,
	       "ccx_conn_info: 162 bytes");
_Static_assert(sizeof(struct ccx_tspec_element) == 63, "TSPEC: 63 bytes");
_Static_assert(offsetof(struct ccx_tspec_element, medium_time) == 61,
	       "TSPEC medium_time at 61");
_Static_assert(sizeof(dot11_TSRS_WMM_AC_IE_t) == 8, "TSRS: 8 bytes");
QVX_FOLLOWS(struct qvx_ccx_interface, current_state, qvx_drv_cxt);
QVX_FOLLOWS(struct qvx_ccx_interface, qvx_drv_cxt, ccxSupportedVersion);
QVX_FOLLOWS(struct qvx_ccx_interface, ccxSupportedVersion,
	    apCandidateCcxVersion);
QVX_FOLLOWS(struct qvx_ccx_interface, apCandidateCcxVersion, currBssid);
QVX_FOLLOWS(struct qvx_ccx_interface, currBssid, clientMacAddr);
QVX_FOLLOWS(struct qvx_ccx_interface, clientMacAddr, qvx_ccx_mngr_detach);
QVX_FOLLOWS(struct qvx_ccx_interface, qvx_ccx_mngr_detach, qvx_ccx_build_info);
QVX_FOLLOWS(struct qvx_ccx_interface, qvx_ccx_build_info, process_ccx_recv_pkt);
QVX_FOLLOWS(struct qvx_ccx_interface, process_ccx_recv_pkt,
	    qvx_ccx_recv_notification);

static void qvx_ccx_mngr_detach(struct qvx_ccx_interface *ccx)
{
	os_mem_free(ccx);
}

static int qvx_ccx_build_assoc_ie(struct qvx_ccx_interface *ccx,
				  struct ccx_bld_info *info)
{
	const struct ccx_conn_info *conn = NULL;

	if (info->in_buff && info->in_buff_len >= sizeof(*conn))
		conn = info->in_buff;

	if (ccxMngr_getAironetIE(conn, info)) {
		QVX_ERR("CCX_ERR : %s Failed to get Aeronet IE\n", __func__);
		return CCX_ERROR;
	}
	if (conn->gen_info.ap_ccx_ver > 1) {
		if (ccxMngr_getCcxVersionIE(ccx, info)) {
			QVX_ERR("CCX_ERR : %s Failed to get CCX Version IE\n",
				__func__);
			return CCX_ERROR;
		}
		QVX_TRACE("%s status=%d version=%d ie_len=%d", __func__,
			  CCX_SUCCESS, conn->gen_info.ap_ccx_ver, 7);
	}
	if (measurementMgr_radioMngtCapabilityBuild(info)) {
		QVX_ERR("CCX_ERR : %s Failed to get RM IE\n", __func__);
		return CCX_ERROR;
	}
	if (!conn->gen_info.reassoc)
		return CCX_SUCCESS;
	if (conn->gen_info.tspec_available &&
	    ccxMngr_getTspecInfoIE(conn, info)) {
		QVX_ERR("CCX_ERR : %s Failed to get TSPEC IE\n", __func__);
		return CCX_ERROR;
	}
	if (conn->cckm_ie.fast_handoff && ccxMngr_getCckmIE(conn, info)) {
		QVX_ERR("CCX_ERR : %s Failed to get CCKM IE\n", __func__);
		return CCX_ERROR;
	}
	return CCX_SUCCESS;
}

static int qvx_ccx_build_info(struct qvx_ccx_interface *ccx,
			      struct ccx_bld_info *info)
{
	int status;

	if (!ccx || !info) {
		QVX_ERR("%s Invalid param\n", __func__);
		status = CCX_INVALID_PRM;
		goto out;
	}
	switch (info->ccx_bld_type) {
	case QVX_CCX_BUILD_ASSOC_IE:
		status = qvx_ccx_build_assoc_ie(ccx, info);
		break;
	case QVX_CCX_BUILD_RM_REPORT:
		status = measurement_mgr_ccx_build_beacon_report(ccx, info);
		break;
	case QVX_CCX_BUILD_ADDTS:
		status = CCX_SUCCESS;
		break;
	default:
		status = CCX_INVALID_PRM;
		break;
	}
out:
	QVX_ERR("%s ret=%d ie_len=%d", __func__, status,
		info ? info->ret_len : 0);
	return status;
}

/* A copy of the report, sent as it stands as an IAPP frame body. */
static int qvx_ccx_copy_report(u8 *report, u32 length, u32 type,
			       ccx_tx_param_t *tx)
{
	u8 *buff = os_mem_alloc_len(length);

	if (!buff) {
		QVX_ERR(" %s type=%dFailed to allocate memory\n", __func__,
			type);
		return CCX_ERR_MEM;
	}
	os_memcpy(buff, report, length);
	tx->pkt_type = CCX_TX_TYPE_IAPP;
	tx->buff = buff;
	tx->buff_size = length;
	return CCX_SUCCESS;
}

static int qvx_ccx_recv_notification(struct qvx_ccx_interface *ccx, u8 *report,
				     u32 length, u32 type, ccx_tx_param_t *tx)
{
	int status;

	QVX_TRACE("FUNC INIT: %s", __func__);
	if (!ccx || !report || !tx) {
		QVX_ERR("%s Invalid ccx_iface = %p ccx_buff = %p tx_buff = %p",
			__func__, ccx, report, tx);
		return CCX_INVALID_PRM;
	}
	switch (type) {
	case REPORT_BEACON:
		QVX_TRACE("%s BEACON REPORT\n", __func__);
		status = qvx_ccx_copy_report(report, length, type, tx);
		break;
	case REPORT_TSM:
		status = qvx_ccx_copy_report(report, length, type, tx);
		break;
	case REPORT_ADDTS:
		QVX_TRACE("%s ADDTS REPORT\n", __func__);
		status = trafficAdmCtrl_sendAdmissionReq(tx, length, report);
		if (status) {
			QVX_ERR("INVALID ADDTS REPORT status=%d", status);
			break;
		}
		QVX_TRACE("VALID ADDTS REPORT status=%d", status);
		os_memcpy(ccx->current_state.tspec, tx->buff,
			  tx->buff_size < CCX_TSPEC_COPY_LEN
				  ? tx->buff_size
				  : CCX_TSPEC_COPY_LEN);
		break;
	case REPORT_DELTS:
		QVX_TRACE("%s DELTS REPORT", __func__);
		status = trafficAdmCtrl_sendDeltsFrame(tx, length, report);
		if (status)
			QVX_ERR("INVALID DELTS REPORT status=%d", status);
		else
			QVX_TRACE("VALID DELTS REPORT status=%d", status);
		break;
	case REPORT_PREV_AP_INFO:
		QVX_TRACE("%s PREV_AP_INFO", __func__);
		status = ccxMngr_updateIappInformation(ccx, report, tx, length);
		if (status)
			QVX_ERR("INVALID PREV_AP_INFO status=%d", status);
		else
			QVX_TRACE("VALID PREV_AP_INFO status=%d", status);
		break;
	case REPORT_MAX:
		QVX_TRACE("DEFAULT CASE %s", __func__);
		status = CCX_INVALID_PRM;
		break;
	default:
		QVX_ERR("%s Error in receiving the report type", __func__);
		status = CCX_ERROR;
		break;
	}
	QVX_TRACE("FUNC EXIT %s", __func__);
	return status;
}

static enum action_code qvx_ccx_process_pkt(struct qvx_ccx_interface *ccx,
					    struct ccx_pkt *pkt,
					    struct qvx_ccx_event_data_st *event)
{
	u16 fc;

	if (!ccx || !pkt || !pkt->pkt_buff || pkt->pkt_len < CCX_MIN_PKT_LEN) {
		QVX_ERR("%s Invalid parameter ccx_iface=%p ccx_pkt=%p pkt_len=%d\n",
			__func__, ccx, pkt, pkt ? pkt->pkt_len : 0);
		return QVX_ACTION_NONE;
	}
	fc = get_unaligned_le16(pkt->pkt_buff);
	switch (fc & FC_TYPE_MASK) {
	case FC_TYPE_MGMT:
		return qvx_ccx_process_mgmt_pkt(ccx, pkt, event);
	case FC_TYPE_DATA:
		return qvx_ccx_process_data_pkt(ccx, pkt, event);
	default:
		QVX_ERR("%s : Error in validating that the packet is data packet ccx_pkt->pkt_len is %d\n",
			__func__, pkt->pkt_len);
		return QVX_ACTION_NONE;
	}
}

/* Management and data frames are not acted on yet. */
enum action_code qvx_ccx_process_mgmt_pkt(struct qvx_ccx_interface *ccx,
					  struct ccx_pkt *pkt,
					  struct qvx_ccx_event_data_st *event)
{
	(void)ccx;
	(void)pkt;
	(void)event;
	return QVX_ACTION_NONE;
}

enum action_code qvx_ccx_process_data_pkt(struct qvx_ccx_interface *ccx,
					  struct ccx_pkt *pkt,
					  struct qvx_ccx_event_data_st *event)
{
	(void)ccx;
	(void)pkt;
	(void)event;
	return QVX_ACTION_NONE;
}

struct qvx_ccx_interface *qvx_ccx_attach(struct qvx_drv_mngr *drv)
{
	struct qvx_ccx_interface *ccx;

	if (!drv) {
		QVX_ERR("%s qvx_drv points to NULL", __func__);
		return NULL;
	}
	ccx = kzalloc(sizeof(*ccx), GFP_KERNEL);
	if (!ccx) {
		QVX_ERR("%s Failed to allocate memory for ccx_interface\n",
			__func__);
		return NULL;
	}
	ccx->qvx_drv_cxt = drv;
	ccx->ccxSupportedVersion = CCX_SUPPORTED_VERSION;
	ccx->qvx_ccx_mngr_detach = qvx_ccx_mngr_detach;
	ccx->qvx_ccx_build_info = qvx_ccx_build_info;
	ccx->process_ccx_recv_pkt = qvx_ccx_process_pkt;
	ccx->qvx_ccx_recv_notification = qvx_ccx_recv_notification;
	return ccx;
}

/*
 * Finds the element |id| in a buffer of elements; with match bytes, only one
 * whose data starts with them. An element cut off by the end is not read.
 */
u32 mlmeParser_ParseIeBuffer(void *context, u8 *buffer, u32 length, u8 id,
			     u8 **result, const u8 *match, u8 match_len)
{
	u32 ie_len;

	(void)context;
	if (result)
		*result = NULL;
	if (!buffer || !length)
		return false;
	while (length >= 2) {
		ie_len = buffer[1];
		if (length < ie_len + 2)
			break;
		if (buffer[0] == id &&
		    (!match || !match_len ||
		     (ie_len >= match_len &&
		      !os_memcmp(buffer + 2, match, match_len)))) {
			if (result)
				*result = buffer;
			return true;
		}
		buffer += ie_len + 2;
		length -= ie_len + 2;
	}
	return false;
}
