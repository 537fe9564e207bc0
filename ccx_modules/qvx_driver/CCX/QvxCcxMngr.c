/*
 * CCX manager: attach/detach, association elements and notifications
 * (received frames: QvxCcxMngrRx.c).
 */
#include <linux/slab.h>
#include <linux/string.h>

#include "QvxCcxMngr.h"
#include "QvxDrvOs.h"

/* This value is stored in each interface by qvx_ccx_attach. */
#define CCX_SUPPORTED_VERSION 4

/* These asserts fix the byte offsets and sizes of the connection info, TSPEC and TSRS layouts.
   Code that reads these structures from received bytes relies on those exact positions. */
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

/* Frees the interface itself; the caller must not use the pointer after this call. */
static void qvx_ccx_mngr_detach(struct qvx_ccx_interface *ccx)
{
	os_mem_free(ccx);
}

/* The connection info is taken from in_buff only when the buffer holds at least a whole
   ccx_conn_info. The elements are built in order: Aironet, then the CCX version element (only when
   the AP's version is above 1), then radio measurement capability. TSPEC and CCKM are added only
   on reassociation, each when its flag is set. The first failure returns CCX_ERROR and no later
   element is built. */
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

/* Dispatches on the build type. An ADDTS build does nothing here and succeeds, and any unknown
   type gives CCX_INVALID_PRM. */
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
	/* Every path passes through here, including invalid parameters. ret_len is read only when info
	   is present; otherwise 0 is logged. */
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

/* Beacon and TSM reports are forwarded unchanged as copies. ADDTS and DELTS reports are turned
   into WMM action frames, and previous-AP information goes to the IAPP update. REPORT_MAX gives
   CCX_INVALID_PRM, and any other type gives CCX_ERROR. */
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
		/* The saved bytes include the 4-byte WMM header at the start of the frame. For example, a
		   78-byte report makes a 75-byte frame, and min(75, CCX_TSPEC_COPY_LEN) bytes of it are
		   kept. */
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

/* kzalloc zeroes the interface, so the state, the BSSID and MAC fields and the AP's version all
   start at zero. Only the driver context, the supported version and the four handlers are set
   here. */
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
