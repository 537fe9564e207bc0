/*
 * Aironet, CCX-version, TSPEC and CCKM elements of (re)association requests,
 * and the previous-AP report.
 */
#include <linux/string.h>

#include "QvxCcxMngr.h"
#include "QvxDrvOs.h"
#include "ccxIapp.h"
#include "ccx_frame.h"

#define AIRONET_IE_ID 0x85
/* This fixed device-type value goes into every Aironet element built here. */
#define AIRONET_DEVICE_TYPE 0x66
#define CCX_VERSION_OUI_TYPE 3

/* Packed to 32 bytes, so the length field is 30; load, hops, cwMin, cwMax, flags, distance,
   associations and radio type stay zero. */
typedef struct {
	u8 elementid;
	u8 length;
	u8 load;
	u8 hops;
	u8 device;
	u8 refresh_rate;
	u16 cwMin;
	u16 cwMax;
	u8 Flags;
	u8 distance;
	u8 name[16];
	u16 num_of_assoc;
	u16 radiotype;
} __attribute__((packed)) aironetIePacket_t;

/* Packed to 7 bytes, so the length field is 5. */
typedef struct {
	u8 elementid;
	u8 length;
	u8 oui[3];
	u8 oui_type;
	u8 version;
} __attribute__((packed)) ccxVersionNumIePacket_t;

_Static_assert(sizeof(aironetIePacket_t) == 32, "Aironet element: 32 bytes");
_Static_assert(sizeof(ccxVersionNumIePacket_t) == 7,
	       "CCX version element: 7 bytes");

/* The same three bytes go into the CCX version element and into the report's aironetOui field. */
static const u8 aironet_oui[3] = {0x00, 0x40, 0x96};

/*
 * Appends |len| bytes of |ie| to the output area and traces the new length
 * under the builder's name; a missing element or one that does not fit is
 * refused.
 */
int ccx_ie_add(struct ccx_bld_info *info, const void *ie, u32 len,
	       const char *builder)
{
	/* ret_len is compared with out_buff_len first so that the subtraction cannot wrap. For
	   example, with out_buff_len 100, ret_len 80 and len 32, 32 > 20 is refused and ret_len stays
	   80. */
	if (!ie || !info || !info->out_buff ||
	    info->ret_len > info->out_buff_len ||
	    len > (u32)(info->out_buff_len - info->ret_len)) {
		QVX_ERR("Invalid Param");
		return CCX_INVALID_PRM;
	}
	memcpy(info->out_buff + info->ret_len, ie, len);
	/* ret_len moves forward only after the copy, so a refused element leaves the output unchanged. */
	info->ret_len += len;
	QVX_TRACE("%s ret=%d ie_len=%d", builder, 0, info->ret_len);
	return CCX_SUCCESS;
}

int ccxMngr_getAironetIE(const struct ccx_conn_info *conn,
			 struct ccx_bld_info *info)
{
	aironetIePacket_t ie;

	if (!conn)
		return ccx_ie_add(info, NULL, 0, __func__);
	memset(&ie, 0, sizeof(ie));
	ie.elementid = AIRONET_IE_ID;
	ie.length = sizeof(ie) - 2;
	ie.device = AIRONET_DEVICE_TYPE;
	/* For example, a refresh rate of 0x0105 becomes 0x05. */
	ie.refresh_rate = (u8)(conn->gen_info.refresh_rate & 0xFF);
	memcpy(ie.name, conn->gen_info.device_name, sizeof(ie.name));
	return ccx_ie_add(info, &ie, sizeof(ie), __func__);
}

int ccxMngr_getCcxVersionIE(struct qvx_ccx_interface *ccx,
			    struct ccx_bld_info *info)
{
	ccxVersionNumIePacket_t ie;

	if (!ccx)
		return ccx_ie_add(info, NULL, 0, __func__);
	/* No memset is needed because all seven bytes are assigned. */
	ie.elementid = VENDOR_IE_ID;
	ie.length = sizeof(ie) - 2;
	memcpy(ie.oui, aironet_oui, sizeof(ie.oui));
	ie.oui_type = CCX_VERSION_OUI_TYPE;
	ie.version = ccx->ccxSupportedVersion;
	return ccx_ie_add(info, &ie, sizeof(ie), __func__);
}

/* The CCKM element as mac80211 gives it, at most what the record holds. */
int ccxMngr_getCckmIE(const struct ccx_conn_info *conn,
		      struct ccx_bld_info *info)
{
	u32 len;

	if (!conn)
		return ccx_ie_add(info, NULL, 0, __func__);
	len = conn->cckm_ie.reassociationIEReqLength;
	/* A length from mac80211 larger than the record is cut down; for example, 60 appends only 56
	   bytes. */
	if (len > CCKM_IE_MAX_LEN)
		len = CCKM_IE_MAX_LEN;
	return ccx_ie_add(info, conn->cckm_ie.reassociationIE, len, __func__);
}

/* The current stream's TSPEC element followed by its TSRS element. */
int ccxMngr_getTspecInfoIE(const struct ccx_conn_info *conn,
			   struct ccx_bld_info *info)
{
	/* The buffer is 63 + 8 = 71 bytes, copied exactly as stored in the record. */
	u8 ie[sizeof(conn->curr_tspec) + sizeof(conn->curr_tsrs_ie)];

	if (!conn)
		return ccx_ie_add(info, NULL, 0, __func__);
	memcpy(ie, &conn->curr_tspec, sizeof(conn->curr_tspec));
	memcpy(ie + sizeof(conn->curr_tspec), &conn->curr_tsrs_ie,
	       sizeof(conn->curr_tsrs_ie));
	return ccx_ie_add(info, ie, sizeof(ie), __func__);
}

typedef struct {
	u8 len;
	u8 str[32];
} TSsid;

typedef struct {
	u8 prevAssocBssid[6];
	/* The SSID struct (33 bytes) starts at 8, so prevApParams takes 41 bytes, padded to 42. */
	u16 prevAssocChannel;
	TSsid prevAssocSsid;
} ccx_prevAP_params_t;

/* The previous-AP report of mac80211, native order. */
typedef struct {
	ccx_prevAP_params_t prevApParams;
	u32 disconnect_t;
	u8 currAssocBssid[6];
	u8 clientMacAddr[6];
} ccx_prevAP_info_params_t;

_Static_assert(offsetof(ccx_prevAP_info_params_t,
			prevApParams.prevAssocChannel) == 6,
	       "prevAssocChannel at 6");
_Static_assert(offsetof(ccx_prevAP_info_params_t, prevApParams.prevAssocSsid) ==
		       8,
	       "prevAssocSsid at 8");
_Static_assert(offsetof(ccx_prevAP_info_params_t, disconnect_t) == 44,
	       "disconnect_t at 44");
_Static_assert(offsetof(ccx_prevAP_info_params_t, currAssocBssid) == 48,
	       "currAssocBssid at 48");
_Static_assert(offsetof(ccx_prevAP_info_params_t, clientMacAddr) == 54,
	       "clientMacAddr at 54");
/* disconnect_t is aligned to 44, then 4 + 6 + 6 bytes bring the total to 60. */
_Static_assert(sizeof(ccx_prevAP_info_params_t) == 60,
	       "previous-AP report: 60 bytes");

/* The report-information message as sent; IAPP fields big-endian. */
typedef struct {
	IAPP_msg_header_t header;
	u8 tag_adjacentApReport[2];
	u8 length[2];
	/* Four bytes are reserved here, but only three are written; the fourth stays zero from the
	   memset. */
	u8 aironetOui[4];
	u8 previousApMac[6];
	u8 channel[2];
	u8 ssidLength[2];
	u8 ssid[32];
	u8 disassociateTime[2];
	u8 assocRoam[9]; /* IAPP_AssocRoam_msg_body_t, not filled */
} __attribute__((packed)) IAPP_Report_Information_msg_t;

#define IAPP_ADJACENT_AP_REPORT 0x009B
/* The value is 76 - 24 = 52: the tag, the length and the fields up to disassociateTime, without
   assocRoam. */
#define IAPP_ADJACENT_AP_LEN                                  \
	(offsetof(IAPP_Report_Information_msg_t, assocRoam) - \
	 offsetof(IAPP_Report_Information_msg_t, tag_adjacentApReport))

_Static_assert(offsetof(IAPP_Report_Information_msg_t, tag_adjacentApReport) ==
		       24,
	       "adjacent-AP element at 24");
_Static_assert(offsetof(IAPP_Report_Information_msg_t, channel) == 38,
	       "channel at 38");
_Static_assert(offsetof(IAPP_Report_Information_msg_t, ssid) == 42,
	       "ssid at 42");
_Static_assert(offsetof(IAPP_Report_Information_msg_t, disassociateTime) == 74,
	       "disassociateTime at 74");
_Static_assert(IAPP_ADJACENT_AP_LEN == 52, "adjacent-AP element: 52 bytes");
/* The size is 24 (header) + 52 + 9 = 85. */
_Static_assert(sizeof(IAPP_Report_Information_msg_t) == 85,
	       "report-information message: 85 bytes");

/* The macro addresses a field by its offset in the packed layout, which lets multi-byte fields be
   written with ccx_write_be16 rather than through an unaligned member. */
#define IAPP_MSG_AT(msg, field) \
	((msg) + offsetof(IAPP_Report_Information_msg_t, field))

/* The report-information message about the previous AP, into |tx|. */
int ccxMngr_updateIappInformation(struct qvx_ccx_interface *ccx, u8 *report,
				  ccx_tx_param_t *tx, u32 length)
{
	const u32 msg_len = sizeof(IAPP_Report_Information_msg_t);
	ccx_prevAP_info_params_t info;
	IAPP_msg_header_t hdr;
	u32 ssid_len;
	u8 *msg;

	/* report must hold the full 60-byte record. */
	if (!ccx || !tx || !report || length < sizeof(info)) {
		QVX_ERR("%s INVALID ccx_qvx_report=%p\n", __func__, report);
		return CCX_INVALID_PRM;
	}
	/* The local copy keeps the record's fields aligned whatever the alignment of report. */
	memcpy(&info, report, sizeof(info));
	msg = os_mem_alloc(msg_len);
	if (!msg) {
		QVX_ERR("Error in allocating memory");
		return CCX_INVALID_PRM;
	}
	memset(msg, 0, msg_len);
	/* This updates the interface's current BSSID and client address as a side effect of building
	   the message. */
	memcpy(ccx->currBssid, info.currAssocBssid, sizeof(ccx->currBssid));
	memcpy(ccx->clientMacAddr, info.clientMacAddr,
	       sizeof(ccx->clientMacAddr));
	QVX_TRACE("%s prevAssocBssid=%p prevAssocChannel=%d\n", __func__,
		  report, info.prevApParams.prevAssocChannel);

	memcpy(hdr.snapHeader, iapp_snap_header, sizeof(hdr.snapHeader));
	/* the whole message, as peers expect it here */
	hdr.length = msg_len;
	hdr.messageType = IAPP_REPORT_INFORMATION;
	hdr.funcCode = 0;
	memcpy(hdr.destinationMacAddress, info.currAssocBssid, 6);
	memcpy(hdr.sourceMacAddress, info.clientMacAddr, 6);
	/* This fills bytes 0-23; the adjacent-AP element starts at 24. */
	iapp_header_write(msg, &hdr);

	ccx_write_be16(IAPP_MSG_AT(msg, tag_adjacentApReport),
		       IAPP_ADJACENT_AP_REPORT);
	ccx_write_be16(IAPP_MSG_AT(msg, length), IAPP_ADJACENT_AP_LEN);
	memcpy(IAPP_MSG_AT(msg, aironetOui), aironet_oui, sizeof(aironet_oui));
	memcpy(IAPP_MSG_AT(msg, previousApMac),
	       info.prevApParams.prevAssocBssid, 6);
	ccx_write_be16(IAPP_MSG_AT(msg, channel),
		       info.prevApParams.prevAssocChannel);
	ssid_len = info.prevApParams.prevAssocSsid.len;
	ccx_write_be16(IAPP_MSG_AT(msg, ssidLength), (u16)ssid_len);
	/* At most 32 SSID bytes are copied, which keeps the copy inside the ssid field. */
	if (ssid_len > sizeof(info.prevApParams.prevAssocSsid.str))
		ssid_len = sizeof(info.prevApParams.prevAssocSsid.str);
	memcpy(IAPP_MSG_AT(msg, ssid), info.prevApParams.prevAssocSsid.str,
	       ssid_len);
	/* Only the low 16 bits are sent; for example, 0x12345 becomes 0x2345. */
	ccx_write_be16(IAPP_MSG_AT(msg, disassociateTime),
		       (u16)(info.disconnect_t & 0xFFFF));

	tx->pkt_type = CCX_TX_TYPE_IAPP;
	/* msg is not freed here; tx->buff holds the only pointer to it. */
	tx->buff = msg;
	tx->buff_size = msg_len;
	return CCX_SUCCESS;
}
