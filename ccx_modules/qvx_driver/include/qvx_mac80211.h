/*
 * Interface between the CCX module and the device kernel's patched mac80211
 * and debug log. mac80211 is compiled against the field order of these
 * records.
 */
#ifndef QVX_MAC80211_H
#define QVX_MAC80211_H

#include <linux/semaphore.h>
#include <linux/skbuff.h>
#include <linux/spinlock.h>
#include <linux/types.h>
#include <linux/workqueue.h>

#ifdef __cplusplus
extern "C" {
#endif

enum qvx_drv_status_code {
	QVX_SUCCESS = 0,
	QVX_INVALID_PRM = 1,
	QVX_ERR_MEM = 2,
	QVX_ERROR = 3,
};

enum qvx_drv_notification {
	QVX_STA_DISCONNECTED = 0,
	QVX_STA_CONNECTED = 1,
	QVX_STA_PRE_ASSOCIATE = 2,
	QVX_STA_ASSOCIATED = 3,
};

enum qvx_tx_packet_type {
	QVX_CCX_TX_TYPE_IAPP = 0,
	QVX_CCX_TX_TYPE_CAC = 1,
};

/* A frame body for mac80211 to send; the buffer stays the module's. */
typedef struct qvx_tx_param {
	enum qvx_tx_packet_type pkt_type;
	u8 *buff;
	u32 buff_size;
} qvx_tx_param_t;

struct qvx_drv_mngr;
struct qvx_ccx_interface;
struct task_struct;

/* Returned by qvx_mac80211_attach(); owned by the module from then on. */
struct qvx_drv_mac_interface {
	struct qvx_drv_mngr *qvx_drv;
	void *ieee80211_local;
	int (*send_tx)(struct qvx_drv_mac_interface *iface,
		       qvx_tx_param_t *param);
	void *(*do_scan)(struct qvx_drv_mac_interface *iface, void *request);
	void *(*get_tspec_data)(struct qvx_drv_mac_interface *iface, void *data,
				s16 len);
	int (*trigger_event)(struct qvx_drv_mac_interface *iface, u32 event,
			     void *buff, u32 len);
};

typedef int (*qvx_drv_mngr_init_fn)(struct qvx_drv_mngr *drv, void *context);
typedef int (*qvx_drv_mngr_deinit_fn)(struct qvx_drv_mngr *drv);
typedef int (*qvx_drv_recv_pkt_fn)(struct qvx_drv_mngr *drv,
				   struct sk_buff *skb);
typedef int (*qvx_drv_recv_notification_fn)(struct qvx_drv_mngr *drv,
					    u8 *report, u32 length,
					    u32 report_type,
					    enum qvx_drv_notification state);
typedef int (*qvx_drv_bld_assoc_info_fn)(struct qvx_drv_mngr *drv,
					 void *assoc_info, struct sk_buff *skb);

/* The driver manager; its address is what mac80211 receives at attach. */
struct qvx_drv_mngr {
	struct work_struct work_structure_rx;
	struct workqueue_struct *qvx_work_queue;
	struct semaphore sem; /* guards skb_qvx.next and data_count */
	struct sk_buff skb_qvx; /* list head: only next is used */
	u32 data_count;
	enum qvx_drv_notification connection_state;
	void *sdata;
	struct qvx_ccx_interface *ccx_iface;
	struct qvx_drv_mac_interface *qvx_mac_iface;
	qvx_drv_mngr_init_fn qvx_drv_mngr_init;
	qvx_drv_mngr_deinit_fn qvx_drv_mngr_deinit;
	qvx_drv_recv_pkt_fn qvx_drv_recv_pkt;
	qvx_drv_recv_notification_fn qvx_drv_recv_notification;
	qvx_drv_bld_assoc_info_fn qvx_drv_bld_assoc_info;

	/* the module's own, behind what mac80211 knows */
	spinlock_t work_lock; /* guards work_task */
	struct task_struct *work_task; /* runs qvx_work now, or null */
	/* the worker's alone */
	struct qvx_ccx_interface *work_ccx; /* the CCX manager of this run */
	struct qvx_ccx_interface *work_retired; /* detached when the run ends */
};

/* Provided by the device kernel's mac80211. */
struct qvx_drv_mac_interface *
qvx_mac80211_attach(struct qvx_drv_mngr *drv,
		    qvx_drv_recv_notification_fn recv_notification,
		    qvx_drv_mngr_deinit_fn mngr_deinit,
		    qvx_drv_bld_assoc_info_fn bld_assoc_info);

/* Provided by the device kernel's debug log (vocabulary: wlan_driver_params.h). */
int ModulePriorityZoneEnabled(unsigned int module, unsigned int priority,
			      unsigned int zone);
void debug_logs(unsigned int module, unsigned int priority, unsigned int zone,
		const char *format, ...) __attribute__((format(printf, 4, 5)));

#ifdef __cplusplus
}
#endif

#endif /* QVX_MAC80211_H */
