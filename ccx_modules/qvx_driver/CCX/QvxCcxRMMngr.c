/*
 * Radio management: the capability element, radio-measurement requests and
 * the beacon report.
 */
#include <linux/string.h>

#include "QvxCcxMngr.h"
#include "QvxDrvOs.h"
#include "ccxIapp.h"
#include "ccx_frame.h"

/* The capability element advertises RM_STATE_NORMAL. */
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
	/* The bytes {1, 0} read as the little-endian value 1. */
	u8 rmState[2]; /* little-endian */
} ccx_radioManagmentCapability_IE_t;

/* Every member is a byte, so the length field is 8 - 2 = 6. */
_Static_assert(sizeof(ccx_radioManagmentCapability_IE_t) == 8,
	       "radio-management capability element: 8 bytes");

int measurementMgr_radioMngtCapabilityBuild(struct ccx_bld_info *info)
{
	const ccx_radioManagmentCapability_IE_t ie = {
		.eleID = VENDOR_IE_ID,
		.len = sizeof(ie) - 2,
		.ciscoAironetOUI = {0x00, 0x40, 0x96},
		.version = 1,
		.rmState = {RM_STATE_NORMAL, 0},
	};

	/* The element is refused, and nothing is written, when fewer than 8 bytes remain in the output
	   area. */
	return ccx_ie_add(info, &ie, sizeof(ie), __func__);
}

/* The measurement report is built by mac80211: nothing to add here. */
int measurement_mgr_ccx_build_beacon_report(struct qvx_ccx_interface *ccx,
					    struct ccx_bld_info *info)
{
	(void)ccx;
	(void)info;
	/* ret_len is left as it was. */
	return CCX_SUCCESS;
}

typedef enum {
	MSR_TYPE_BASIC_MEASUREMENT = 0,
	MSR_TYPE_CCX_CCA_LOAD_MEASUREMENT = 1,
	MSR_TYPE_CCX_NOISE_HISTOGRAM_MEASUREMENT = 2,
	MSR_TYPE_CCX_BEACON_MEASUREMENT = 3,
	MSR_TYPE_FRAME_MEASUREMENT = 4,
	MSR_TYPE_RRM_BEACON_MEASUREMENT = 5,
	MSR_TYPE_RRM_TS_TC_MEASUREMENT = 9,
	MSR_TYPE_MAX_NUM_OF_MEASURE_TYPES = 10,
} EMeasurementType;

typedef enum {
	MSR_SCAN_MODE_PASSIVE = 0,
	MSR_SCAN_MODE_ACTIVE = 1,
	MSR_SCAN_MODE_BEACON_TABLE = 2,
	MSR_SCAN_MODE_MAX_NUM_OF_SCAN_MODES = 3,
} EMeasurementScanMode;

typedef enum {
	MSR_FRAME_TYPE_NO_ACTIVE = 0,
	MSR_FRAME_TYPE_BROADCAST = 1,
	MSR_FRAME_TYPE_MULTICAST = 2,
	MSR_FRAME_TYPE_UNICAST = 3,
} EMeasurementFrameType;

#define MAX_NUM_OF_MSR_REQUESTS 16

/* One measurement to perform; token and duration hold the received bytes. */
struct measurement_request {
	/* Type and ScanMode take the received byte by a plain cast, so values outside these enums can
	   appear. */
	EMeasurementType Type;
	u32 bIsParallel;
	u16 measurementToken;
	u8 measurement_mode;
	u8 channelSingle;
	u16 DurationTime;
	EMeasurementScanMode ScanMode;
};

/* The scan request handed to mac80211; the dialog token as received. */
struct rrm_req {
	/* The asserts below fix this layout because the event buffer carries the struct whole, with
	   buffer_len set to its size. */
	u8 rm_request_count;
	u8 activation_delay;
	u8 measurement_offset;
	/* The two bytes are copied raw, so the received byte order is kept. */
	u16 dialog_token;
	struct measurement_request request_arr[MAX_NUM_OF_MSR_REQUESTS];
};

_Static_assert(sizeof(EMeasurementType) == 4, "enums are 4 bytes");
_Static_assert(offsetof(struct measurement_request, measurementToken) == 8,
	       "measurementToken at 8");
_Static_assert(offsetof(struct measurement_request, DurationTime) == 12,
	       "DurationTime at 12");
_Static_assert(offsetof(struct measurement_request, ScanMode) == 16,
	       "ScanMode at 16");
/* The layout is Type 0-3, bIsParallel 4-7, token 8-9, mode 10, channel 11, duration 12-13, 2 bytes
   of padding, then ScanMode 16-19. */
_Static_assert(sizeof(struct measurement_request) == 20,
	       "measurement_request: 20 bytes");
_Static_assert(offsetof(struct rrm_req, dialog_token) == 4,
	       "dialog_token at 4");
_Static_assert(offsetof(struct rrm_req, request_arr) == 8, "request_arr at 8");
/* The size is 8 + 16 × 20 = 328. */
_Static_assert(sizeof(struct rrm_req) == 328, "rrm_req: 328 bytes");

/* Radio-measurement request: offsets in the IAPP message. */
#define RM_DIALOG_TOKEN 24
#define RM_ACTIVATION_DELAY 26
#define RM_MEASUREMENT_OFFSET 27
#define RM_ELEMENTS 28
/* The IAPP length counts from its own field: elements end at 8 + length. */
#define RM_LENGTH_OVERHEAD (RM_ELEMENTS - IAPP_LENGTH_OFFSET)
#define RM_IAPP_HDR_DATA 16
/* Elements are taken at this fixed stride; their own length byte is never read. */
#define RM_ELEMENT_LEN 12
/* Element body: behind the element id and length. */
#define RM_EL_TOKEN 4
#define RM_EL_MODE 6
#define RM_EL_TYPE 7
#define RM_EL_CHANNEL 8
#define RM_EL_SCAN_MODE 9
#define RM_EL_DURATION 10
#define RM_REQUEST_FUNC_CODE 1
#define MEASUREMENT_REQUEST_IE_ID 38

/* Counts the bytes of value 38 (the request element id) in |bytes|. */
u16 maximum_request_index(const u8 *bytes, u16 length)
{
	/* Every byte equal to 38 counts, even one inside an element body, so the result can exceed the
	   real number of elements. */
	u16 count = 0;
	u16 i;

	QVX_TRACE("%s : The request frame length is %d\n", __func__, length);
	for (i = 0; i < length; i++)
		count += bytes[i] == MEASUREMENT_REQUEST_IE_ID;
	QVX_TRACE("%s : request index %d", __func__, length);
	return count;
}

static EMeasurementFrameType rm_frame_type(const u8 *dest)
{
	/* The classification is used only in the trace: all-0xFF is broadcast, a 0xFF 0xFF prefix or a
	   set group bit is multicast, and anything else is unicast. */
	static const u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

	if (!memcmp(dest, broadcast, sizeof(broadcast)))
		return MSR_FRAME_TYPE_BROADCAST;
	if (dest[0] == 0xFF && dest[1] == 0xFF)
		return MSR_FRAME_TYPE_MULTICAST;
	return (dest[0] & 1) ? MSR_FRAME_TYPE_MULTICAST
			     : MSR_FRAME_TYPE_UNICAST;
}

static void rm_trace_header(const IAPP_msg_header_t *hdr, int data_len)
{
	const u8 *snap = hdr->snapHeader;
	const u8 *da = hdr->destinationMacAddress;
	const u8 *sa = hdr->sourceMacAddress;

	QVX_TRACE(
		"\n\nReceived Frame Hdr:\n SNAP Header:%x %x %x %x %x %x %x %x\nLength: %d\nType: %x, Sub-Type: %x\nDest. Mac Address (Zeros): %x %x %x %x %x %x\nSource Mac Address (Zeros): %x %x %x %x %x %x\n\nFrame Type: %d\nDataLen = %d\n\n",
		snap[0], snap[1], snap[2], snap[3], snap[4], snap[5], snap[6],
		snap[7], hdr->length, hdr->messageType, hdr->funcCode, da[0],
		da[1], da[2], da[3], da[4], da[5], sa[0], sa[1], sa[2], sa[3],
		sa[4], sa[5], rm_frame_type(da), data_len);
}

/* Fills |req| from the element at |el|, whose 12 bytes the caller checked. */
static void rm_take_element(const u8 *el, struct measurement_request *req)
{
	/* Token and duration are copied without byte-order conversion. */
	memcpy(&req->measurementToken, el + RM_EL_TOKEN, 2);
	req->measurement_mode = el[RM_EL_MODE];
	req->Type = (EMeasurementType)el[RM_EL_TYPE];
	req->channelSingle = el[RM_EL_CHANNEL];
	req->ScanMode = (EMeasurementScanMode)el[RM_EL_SCAN_MODE];
	memcpy(&req->DurationTime, el + RM_EL_DURATION, 2);
	QVX_TRACE("The measurement token is %04x\n", req->measurementToken);
	QVX_TRACE("The measurement mode is %02x\n", req->measurement_mode);
	QVX_TRACE("The measurement type is %02x\n", el[RM_EL_TYPE]);
	QVX_TRACE("The Requested channel for measurement is %d\n",
		  req->channelSingle);
	QVX_TRACE("The Requested ScanMode is %02x\n", el[RM_EL_SCAN_MODE]);
	QVX_TRACE("The Duration Time is %04x\n", req->DurationTime);
}

/*
 * Takes the whole request elements of the area, at most |max| and 16; answers
 * how many were taken.
 */
static u8 rm_take_elements(const u8 *area, u16 area_len, u16 max,
			   struct rrm_req *rrm)
{
	u32 offset = 0;
	u8 taken = 0;

	/* Taking stops at whichever comes first: max, the 16 slots, or fewer than 12 bytes left in the
	   area. For example, with count 3 and a 24-byte area only two are taken. */
	while (taken < max && taken < MAX_NUM_OF_MSR_REQUESTS &&
	       ccx_frame_has(area_len, offset, RM_ELEMENT_LEN)) {
		rm_take_element(area + offset, &rrm->request_arr[taken]);
		offset += RM_ELEMENT_LEN;
		taken++;
	}
	return taken;
}

/*
 * An IAPP radio-measurement request of |len| bytes into a scan request
 * event; the work function hands it to mac80211 and frees it.
 */
enum action_code measurement_mgr_ccx_parse(struct qvx_ccx_interface *ccx,
					   const u8 *msg, u32 len,
					   struct qvx_ccx_event_data_st *event)
{
	IAPP_msg_header_t hdr;
	struct rrm_req *rrm;
	u16 area_len;
	u16 count;

	(void)ccx;
	/* rrm is allocated before any check, so every later failure path has to free it through
	   out_free_rrm. */
	rrm = os_mem_alloc(sizeof(*rrm));
	if (!rrm) {
		QVX_ERR("%s : Error in allocating the memory", __func__);
		return QVX_ACTION_NONE;
	}
	/* Zeroing leaves the unused request slots, bIsParallel and the padding at 0. */
	memset(rrm, 0, sizeof(*rrm));
	/* The message must hold the whole 24-byte IAPP header. */
	if (!event || !iapp_header_read(msg, len, &hdr))
		goto out_invalid;
	/* Only function code 1 is accepted; this failure is not logged as an invalid request. */
	if (hdr.funcCode != RM_REQUEST_FUNC_CODE) {
		QVX_ERR("%s: Frame subType is invalid", __func__);
		goto out_free_rrm;
	}
	rm_trace_header(&hdr, (int)hdr.length - RM_IAPP_HDR_DATA);
	/* the elements must lie inside what was received */
	if (hdr.length < RM_LENGTH_OVERHEAD ||
	    !ccx_frame_has(len, RM_ELEMENTS, hdr.length - RM_LENGTH_OVERHEAD))
		goto out_invalid;
	/* For example, with len 52 and a header length of 44, the area is 24 bytes, and it fits in the
	   52 - 28 = 24 bytes received. */
	area_len = hdr.length - RM_LENGTH_OVERHEAD;
	if (!ccx_read_bytes(msg, len, RM_DIALOG_TOKEN, &rrm->dialog_token,
			    sizeof(rrm->dialog_token)) ||
	    !ccx_read_u8(msg, len, RM_ACTIVATION_DELAY,
			 &rrm->activation_delay) ||
	    !ccx_read_u8(msg, len, RM_MEASUREMENT_OFFSET,
			 &rrm->measurement_offset))
		goto out_invalid;

	count = maximum_request_index(msg + RM_ELEMENTS, area_len);
	/* An area with no byte equal to 38 is rejected. */
	if (!count)
		goto out_invalid;
	QVX_TRACE("The maximum report index calculated %d\n", count);
	rrm->rm_request_count =
		rm_take_elements(msg + RM_ELEMENTS, area_len, count, rrm);
	if (!rrm->rm_request_count)
		goto out_invalid;
	/* A lone request must be a CCX beacon measurement; when there are two or more, their types are
	   not checked. */
	if (rrm->rm_request_count == 1 &&
	    rrm->request_arr[0].Type != MSR_TYPE_CCX_BEACON_MEASUREMENT) {
		QVX_ERR("The request type is %02x not a ccx beacon measurement. Ignoring the request",
			rrm->request_arr[0].Type);
		goto out_free_rrm;
	}
	QVX_TRACE("The rm request index %u and sizeof rrm_req %u",
		  rrm->rm_request_count, (u32)sizeof(*rrm));
	event->qvx_events = RM_SCAN_REQUEST;
	/* The event now owns rrm, so it must not be freed on this path. */
	event->buff = rrm;
	event->buffer_len = sizeof(*rrm);
	return QVX_ACTION_BEACON_RM_REQUEST;

out_invalid:
	QVX_TRACE("Invalid request received \n");
/* Both failure paths free rrm; out_invalid only adds a log line first. */
out_free_rrm:
	os_mem_free(rrm);
	return QVX_ACTION_NONE;
}
