/* CCX manager: records, codes and entry points of the protocol layer. */
#ifndef QVX_CCX_MNGR_H
#define QVX_CCX_MNGR_H

#include <linux/types.h>

#include "qvx_mac80211.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ccx_ie_add and the element builders answer CCX_SUCCESS or CCX_INVALID_PRM, and
   ccxMngr_updateIappInformation answers CCX_INVALID_PRM on a failed allocation too. */
enum ccx_status_code {
	CCX_SUCCESS = 0,
	CCX_INVALID_PRM = 1,
	CCX_ERR_MEM = 2,
	CCX_ERROR = 3,
};

/* The receive handlers answer one of these to say what to do with the event. QVX_ACTION_NONE means
   the event was not filled, QVX_ACTION_BEACON_RM_REQUEST comes with an RM_SCAN_REQUEST event
   holding an rrm_req, and QVX_ACTION_CAC_DO_ACTION comes with a CAC_TSM_EVENT holding a copy of
   the frame. */
enum action_code {
	QVX_ACTION_BEACON_RM_REQUEST = 0,
	QVX_ACTION_TS_DO_FREQUENT_UPDATE = 1,
	QVX_ACTION_CAC_DO_ACTION = 2,
	QVX_ACTION_UPDATE_AP_SCAN_RESULTS = 3,
	QVX_ACTION_NONE = 4,
};

enum qvx_ccx_event_et {
	RM_SCAN_REQUEST = 0,
	AP_ASSISTED_ROAM_SCAN_RESULTS = 1,
	CAC_TSM_EVENT = 2,
	DELTS_NOTIFICATION = 3,
	ADDTS_NOTIFICATION = 4,
};

enum ccx_report_type_et {
	REPORT_BEACON = 0,
	REPORT_ADDTS = 1,
	REPORT_DELTS = 2,
	REPORT_PREV_AP_INFO = 3,
	REPORT_TSM = 4,
	REPORT_MAX = 5,
};

enum qvx_ccx_bld_info_type {
	QVX_CCX_BUILD_ASSOC_IE = 0,
	QVX_CCX_BUILD_RM_REPORT = 1,
	QVX_CCX_BUILD_ADDTS = 2,
	QVX_CCX_BUILD_DELTS = 3,
	QVX_CCX_BUILD_MAX = 255,
};

/* The manager's name for the driver's transmit parameters (same record). */
typedef qvx_tx_param_t ccx_tx_param_t;
#define CCX_TX_TYPE_IAPP QVX_CCX_TX_TYPE_IAPP
#define CCX_TX_TYPE_CAC QVX_CCX_TX_TYPE_CAC

/* pkt_buff starts at the 802.11 frame control, and pkt_len bounds every read of it. */
struct ccx_pkt {
	u8 *pkt_buff;
	u32 pkt_len;
	u8 status;
};

struct qvx_ccx_event_data_st {
	enum qvx_ccx_event_et qvx_events;
	void *buff; /* allocated by the manager, freed by the work function */
	u32 buffer_len;
};

/* ret_len is both the write position and the total; builders append at ret_len and refuse any
   element that would pass out_buff_len, so several builders can be called in turn on one info to
   concatenate elements. */
struct ccx_bld_info {
	enum qvx_ccx_bld_info_type ccx_bld_type;
	u8 *out_buff;
	u16 out_buff_len;
	u16 ret_len;
	void *in_buff;
	u16 in_buff_len;
};

#define CCX_TSPEC_COPY_LEN 65

struct qvx_state_structure {
	u8 tspec[CCX_TSPEC_COPY_LEN];
	u32 reassoc_possible;
};

/* ccxSupportedVersion goes into the CCX version element; currBssid and clientMacAddr are
   overwritten by each previous-AP report that ccxMngr_updateIappInformation handles. */
struct qvx_ccx_interface {
	struct qvx_state_structure current_state;
	struct qvx_drv_mngr *qvx_drv_cxt;
	u8 ccxSupportedVersion;
	u8 apCandidateCcxVersion;
	u8 currBssid[6];
	u8 clientMacAddr[6];
	void (*qvx_ccx_mngr_detach)(struct qvx_ccx_interface *ccx);
	int (*qvx_ccx_build_info)(struct qvx_ccx_interface *ccx,
				  struct ccx_bld_info *info);
	enum action_code (*process_ccx_recv_pkt)(
		struct qvx_ccx_interface *ccx, struct ccx_pkt *pkt,
		struct qvx_ccx_event_data_st *event);
	int (*qvx_ccx_recv_notification)(struct qvx_ccx_interface *ccx,
					 u8 *report, u32 length,
					 u32 report_type, ccx_tx_param_t *tx);
};

/* Association information built by mac80211 (little-endian). */
struct ccx_gen_info {
	u8 ccx_ap;
	u8 ap_ccx_ver;
	/* Only the low byte is put into the Aironet element. */
	u16 refresh_rate;
	u8 bssid[6];
	u8 power;
	u8 reassoc;
	u8 tspec_available;
	/* These 16 bytes are copied as they are into the Aironet name, so they need no terminator. */
	u8 device_name[16];
};

#define CCKM_IE_MAX_LEN 56

struct cckm_info {
	u8 fast_handoff;
	/* This length is capped at CCKM_IE_MAX_LEN when the element is appended. */
	u16 reassociationIEReqLength;
	u8 reassociationIE[CCKM_IE_MAX_LEN];
};

/* WMM TSPEC element, as bytes 7..69 of NL80211_CAC_params_driver. */
struct ccx_tspec_element {
	u8 eid;
	u8 length;
	u8 oui[3];
	u8 oui_type;
	u8 oui_subtype;
	u8 version;
	u8 ts_info[3];
	u16 nominal_msdu_size;
	u16 maximum_msdu_size;
	u32 minimum_service_interval;
	u32 maximum_service_interval;
	u32 inactivity_interval;
	u32 suspension_interval;
	u32 service_start_time;
	u32 minimum_data_rate;
	u32 mean_data_rate;
	u32 peak_data_rate;
	u32 maximum_burst_size;
	u32 delay_bound;
	u32 minimum_phy_rate;
	u16 surplus_bandwidth_allowance;
	/* Being packed, the element takes 63 bytes with no padding, and its multi-byte fields are
	   copied as raw bytes in whatever order they were stored. */
	u16 medium_time;
} __attribute__((packed));

struct dot11_eleHdr {
	u8 eleId;
	u8 eleLen;
};

/* All members are bytes, so the element is 8 bytes and is appended right behind the TSPEC. */
typedef struct {
	struct dot11_eleHdr hdr;
	u8 OUI[3];
	u8 oui_type;
	u8 tsid;
	u8 ts_rate;
} dot11_TSRS_WMM_AC_IE_t;

struct ccx_conn_info {
	struct ccx_gen_info gen_info;
	struct cckm_info cckm_ie;
	struct ccx_tspec_element curr_tspec;
	dot11_TSRS_WMM_AC_IE_t curr_tsrs_ie;
};

/* The size is 30 (gen_info, padded to 2) + 60 (cckm_info) + 63 (packed TSPEC) + 8 (TSRS) = 161,
   rounded up to 162 by the struct's 2-byte alignment. */
#define CCX_CONN_INFO_SIZE 162

struct qvx_ccx_interface *qvx_ccx_attach(struct qvx_drv_mngr *drv);

/* The answer is nonzero when an element was found; result, if given, receives its start or null. */
u32 mlmeParser_ParseIeBuffer(void *context, u8 *buffer, u32 length, u8 id,
			     u8 **result, const u8 *match, u8 match_len);

/* Vendor-specific element id; action category of WMM (QoS) frames. */
#define VENDOR_IE_ID 0xDD
/* This value is compared with the action category byte at offset 24 of an action frame. */
#define WMM_CATEGORY_QOS 17

/* Frame handlers (QvxCcxMngr): the frame is read within pkt_len. */
enum action_code qvx_ccx_process_pkt(struct qvx_ccx_interface *ccx,
				     struct ccx_pkt *pkt,
				     struct qvx_ccx_event_data_st *event);
enum action_code qvx_ccx_process_mgmt_pkt(struct qvx_ccx_interface *ccx,
					  struct ccx_pkt *pkt,
					  struct qvx_ccx_event_data_st *event);
enum action_code qvx_ccx_process_data_pkt(struct qvx_ccx_interface *ccx,
					  struct ccx_pkt *pkt,
					  struct qvx_ccx_event_data_st *event);

/* Radio-measurement requests (QvxCcxRMMngr): |msg| is an IAPP message. */
enum action_code measurement_mgr_ccx_parse(struct qvx_ccx_interface *ccx,
					   const u8 *msg, u32 len,
					   struct qvx_ccx_event_data_st *event);
/* The count is of matching bytes, not of parsed elements. */
u16 maximum_request_index(const u8 *bytes, u16 length);

/* Report builders (QvxCac, ccxMngr). */
int trafficAdmCtrl_buildTSPec(const u8 *record, u8 *dest);
int trafficAdmCtrl_sendAdmissionReq(ccx_tx_param_t *tx, u32 length, u8 *record);
int trafficAdmCtrl_sendDeltsFrame(ccx_tx_param_t *tx, u32 length, u8 *record);
int ccxMngr_updateIappInformation(struct qvx_ccx_interface *ccx, u8 *report,
				  ccx_tx_param_t *tx, u32 length);

/*
 * Association elements: each appends its element to info->out_buff at
 * info->ret_len and advances ret_len; a null input is refused.
 */
int ccxMngr_getAironetIE(const struct ccx_conn_info *conn,
			 struct ccx_bld_info *info);
int ccxMngr_getCcxVersionIE(struct qvx_ccx_interface *ccx,
			    struct ccx_bld_info *info);
int measurementMgr_radioMngtCapabilityBuild(struct ccx_bld_info *info);
int ccxMngr_getTspecInfoIE(const struct ccx_conn_info *conn,
			   struct ccx_bld_info *info);
int ccxMngr_getCckmIE(const struct ccx_conn_info *conn,
		      struct ccx_bld_info *info);
/* A null ie is refused, so each builder's null-record path answers CCX_INVALID_PRM without writing
   anything. */
int ccx_ie_add(struct ccx_bld_info *info, const void *ie, u32 len,
	       const char *builder);

/* The answer is always success, and nothing is appended. */
int measurement_mgr_ccx_build_beacon_report(struct qvx_ccx_interface *ccx,
					    struct ccx_bld_info *info);

#ifdef __cplusplus
}
#endif

#endif /* QVX_CCX_MNGR_H */
