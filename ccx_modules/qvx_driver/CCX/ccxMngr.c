/*
 * Aironet, CCX-version and CCKM elements of (re)association requests, and
 * the previous-AP report.
 */
#include <linux/string.h>

#include "QvxCcxMngr.h"
#include "QvxDrvOs.h"

#define AIRONET_IE_ID 0x85
#define AIRONET_DEVICE_TYPE 0x66
#define VENDOR_IE_ID 0xDD
#define CCX_VERSION_OUI_TYPE 3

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

static const u8 aironet_oui[3] = {0x00, 0x40, 0x96};

/*
 * Appends |len| bytes of |ie| to the output area and traces the new length
 * under the builder's name; a missing element or one that does not fit is
 * refused.
 */
int ccx_ie_add(struct ccx_bld_info *info, const void *ie, u32 len,
	       const char *builder)
{
	if (!ie || !info || !info->out_buff ||
	    info->ret_len > info->out_buff_len ||
	    len > (u32)(info->out_buff_len - info->ret_len)) {
		QVX_ERR("Invalid Param");
		return CCX_INVALID_PRM;
	}
	memcpy(info->out_buff + info->ret_len, ie, len);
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
	if (len > CCKM_IE_MAX_LEN)
		len = CCKM_IE_MAX_LEN;
	return ccx_ie_add(info, conn->cckm_ie.reassociationIE, len, __func__);
}

/* The report-information message is not built yet: every report is refused. */
int ccxMngr_updateIappInformation(struct qvx_ccx_interface *ccx, u8 *report,
				  ccx_tx_param_t *tx, u32 length)
{
	(void)ccx;
	(void)report;
	(void)tx;
	(void)length;
	return CCX_INVALID_PRM;
}
