/*
 * Driver manager of the CCX module: module entry and exit, the hooks that
 * mac80211 calls, and the queue of received frames with its work item.
 */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/rcupdate.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/skbuff.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/string.h>
#include <linux/workqueue.h>

#include "CCX/QvxCcxMngr.h"
#include "QvxDrvOs.h"

/* Capacity of the stack buffer that receives the built association element; the builder is told
   this size through out_buff_len, and only ret_len bytes of it are copied into the frame. */
#define ASSOC_IE_BUFF_LEN 300

/* Compile-time checks that each field of qvx_drv_mngr comes right after the one before, with only
   alignment padding between; mac80211 is built against this order, so adding, removing or
   reordering a field here fails the build. */
QVX_FOLLOWS(struct qvx_drv_mngr, work_structure_rx, qvx_work_queue);
QVX_FOLLOWS(struct qvx_drv_mngr, qvx_work_queue, sem);
QVX_FOLLOWS(struct qvx_drv_mngr, sem, skb_qvx);
QVX_FOLLOWS(struct qvx_drv_mngr, skb_qvx, data_count);
QVX_FOLLOWS(struct qvx_drv_mngr, data_count, connection_state);
QVX_FOLLOWS(struct qvx_drv_mngr, connection_state, sdata);
QVX_FOLLOWS(struct qvx_drv_mngr, sdata, ccx_iface);
QVX_FOLLOWS(struct qvx_drv_mngr, ccx_iface, qvx_mac_iface);
QVX_FOLLOWS(struct qvx_drv_mngr, qvx_mac_iface, qvx_drv_mngr_init);
QVX_FOLLOWS(struct qvx_drv_mngr, qvx_drv_mngr_init, qvx_drv_mngr_deinit);
QVX_FOLLOWS(struct qvx_drv_mngr, qvx_drv_mngr_deinit, qvx_drv_recv_pkt);
QVX_FOLLOWS(struct qvx_drv_mngr, qvx_drv_recv_pkt, qvx_drv_recv_notification);
QVX_FOLLOWS(struct qvx_drv_mngr, qvx_drv_recv_notification,
	    qvx_drv_bld_assoc_info);
/* Keeps the work item at offset 0, so the manager and its work_structure_rx share one address. */
_Static_assert(offsetof(struct qvx_drv_mngr, work_structure_rx) == 0,
	       "the work item is the manager");
/* The same layout checks for the records mac80211 fills in or reads: the MAC interface and the
   transmit parameters. */
QVX_FOLLOWS(struct qvx_drv_mac_interface, qvx_drv, ieee80211_local);
QVX_FOLLOWS(struct qvx_drv_mac_interface, ieee80211_local, send_tx);
QVX_FOLLOWS(struct qvx_drv_mac_interface, send_tx, do_scan);
QVX_FOLLOWS(struct qvx_drv_mac_interface, do_scan, get_tspec_data);
QVX_FOLLOWS(struct qvx_drv_mac_interface, get_tspec_data, trigger_event);
QVX_FOLLOWS(qvx_tx_param_t, pkt_type, buff);
QVX_FOLLOWS(qvx_tx_param_t, buff, buff_size);

/* Set only when module init completes; null means the module is loaded but inactive, and exit then
   has nothing to release. */
static struct qvx_drv_mngr *glb_drv_mngr;

/* Must run before any append or take: skb_qvx serves only as a list head, and a semaphore of count
   1 works as a sleeping mutex over the list and data_count. */
static void qvx_rx_list_init(struct qvx_drv_mngr *drv)
{
	memset(&drv->skb_qvx, 0, sizeof(drv->skb_qvx));
	drv->skb_qvx.next = NULL;
	sema_init(&drv->sem, 1);
	drv->data_count = 0;
}

/* Takes ownership of |skb|: queued, or freed when the wait is interrupted. */
static int qvx_rx_list_append(struct qvx_drv_mngr *drv, struct sk_buff *skb)
{
	struct sk_buff **tail;

	/* An interrupted wait frees the frame here, so the caller never frees it again whatever status
	   it gets. */
	if (down_interruptible(&drv->sem)) {
		kfree_skb(skb);
		return QVX_ERROR;
	}
	skb->next = NULL;
	/* Walks to the last next pointer, making the list first-in first-out; the cost grows with the
	   number of queued frames. */
	for (tail = &drv->skb_qvx.next; *tail; tail = &(*tail)->next)
		;
	*tail = skb;
	/* Counts queued frames; the worker reads it without the semaphore to decide whether to queue
	   itself again. */
	drv->data_count++;
	up(&drv->sem);
	return QVX_SUCCESS;
}

/* The oldest queued frame, now the caller's, or null. */
static struct sk_buff *qvx_rx_list_take(struct qvx_drv_mngr *drv)
{
	struct sk_buff *skb;

	if (!drv) {
		QVX_ERR("Qvx driver hanler not received");
		return NULL;
	}
	if (down_interruptible(&drv->sem)) {
		QVX_ERR("qvx_drv_mngr handle not received to delete rx_list");
		return NULL;
	}
	/* Unlinks the head, which is the oldest frame because append adds at the tail. */
	skb = drv->skb_qvx.next;
	if (skb) {
		drv->skb_qvx.next = skb->next;
		skb->next = NULL;
		drv->data_count--;
	}
	up(&drv->sem);
	return skb;
}

static void qvx_rx_list_drain(struct qvx_drv_mngr *drv)
{
	struct sk_buff *skb;

	/* Stops at the first null from take: an empty list or an interrupted wait. */
	while ((skb = qvx_rx_list_take(drv)))
		kfree_skb(skb);
}

static void qvx_work_set_task(struct qvx_drv_mngr *drv,
			      struct task_struct *task)
{
	spin_lock(&drv->work_lock);
	drv->work_task = task;
	spin_unlock(&drv->work_lock);
}

/* True when the worker calls, inside its run (e.g. from trigger_event). */
static bool qvx_in_work(struct qvx_drv_mngr *drv)
{
	bool in_work;

	spin_lock(&drv->work_lock);
	/* Only the task inside qvx_work's run matches, because qvx_work records current before the run
	   and clears it after. */
	in_work = drv->work_task == current;
	spin_unlock(&drv->work_lock);
	return in_work;
}

/*
 * Puts |ccx| in place of the current CCX manager and detaches the old one
 * once the work function, which uses it unlocked, has let go of it: after
 * waiting for the worker, or, from the worker's own run, when the run ends.
 */
static void qvx_drv_replace_ccx(struct qvx_drv_mngr *drv,
				struct qvx_ccx_interface *ccx)
{
	struct qvx_ccx_interface *old = drv->ccx_iface;

	/* Publishes the new manager with release ordering, so a reader of ccx_iface sees its fields
	   fully set. */
	rcu_assign_pointer(drv->ccx_iface, ccx);
	if (!old)
		return;
	/* Outside the worker, flush_workqueue waits for queued and running work before the old manager
	   is detached. Inside the worker a flush would wait on its own run, so detach is deferred when
	   the old manager is the one this run holds. */
	if (!qvx_in_work(drv)) {
		flush_workqueue(drv->qvx_work_queue);
	} else if (old == drv->work_ccx) {
		drv->work_retired = old;
		return;
	}
	/* Reached after a flush, or from inside the worker when old is not the run's manager. */
	old->qvx_ccx_mngr_detach(old);
}

static void qvx_work_trigger(struct qvx_drv_mac_interface *mac,
			     enum action_code action,
			     struct qvx_ccx_event_data_st *event)
{
	/* A beacon measurement request is forwarded only with a non-empty buffer; CAC and scan-result
	   actions are forwarded as they are; every other action, including none, is only logged. */
	switch (action) {
	case QVX_ACTION_BEACON_RM_REQUEST:
		if (event->buff && event->buffer_len)
			mac->trigger_event(mac, event->qvx_events, event->buff,
					   event->buffer_len);
		else
			QVX_ERR("Invalid bufer received");
		break;
	case QVX_ACTION_CAC_DO_ACTION:
	case QVX_ACTION_UPDATE_AP_SCAN_RESULTS:
		mac->trigger_event(mac, event->qvx_events, event->buff,
				   event->buffer_len);
		break;
	default:
		QVX_ERR("Ignoring the event trigger");
		break;
	}
}

/* Handles one received frame; queues the work again while any wait. */
static void qvx_work_run(struct qvx_drv_mngr *drv)
{
	struct qvx_ccx_event_data_st event;
	struct qvx_drv_mac_interface *mac;
	struct qvx_ccx_interface *ccx;
	struct ccx_pkt pkt;
	struct sk_buff *skb;
	enum action_code action;

	memset(&pkt, 0, sizeof(pkt));
	/* Zeroed so event.buff is null on every early exit, and the free at the end touches only a
	   buffer the handler set. */
	memset(&event, 0, sizeof(event));
	/* Each run handles at most one frame. */
	skb = qvx_rx_list_take(drv);
	if (!skb) {
		QVX_ERR("skb dequeue packet is null and cannot be proceed further");
		goto out_free_event;
	}
	QVX_TRACE("skb_dq_pkt has the valid address %p\n", skb);
	/* Frames received while disconnected are freed without being parsed. */
	if (drv->connection_state == QVX_STA_DISCONNECTED) {
		QVX_ERR("Oops! CONNECTION TERMINATED = %d\n",
			drv->connection_state);
		goto out_free_skb;
	}
	/* Read without an RCU read lock; the manager stays attached because qvx_drv_replace_ccx
	   flushes the worker or defers the detach to the end of this run. */
	ccx = rcu_dereference_raw(drv->ccx_iface);
	if (!ccx || !ccx->process_ccx_recv_pkt) {
		QVX_ERR("Error in receiving the ccx interface");
		goto out_free_skb;
	}
	/* Lets a replacement made from inside this run, such as from trigger_event, hand the old
	   manager to work_retired instead of detaching it now. */
	drv->work_ccx = ccx;
	/* the handlers read the frame as one area: paged bytes made linear */
	if (!skb_linearize(skb)) {
		/* skb_linearize returns 0 on success; on failure pkt stays zeroed and the next check drops
		   the frame. */
		pkt.pkt_buff = skb->data;
		pkt.pkt_len = skb->len;
	}
	if (!pkt.pkt_buff || !pkt.pkt_len) {
		QVX_ERR("%s Error in assigning the skb_dq_pkt data to the                    ccx packet buffer pkt_buff = %d pkt_len = %d\n",
			__func__, (int)(unsigned long)pkt.pkt_buff,
			pkt.pkt_len);
		goto out_free_skb;
	}
	mac = drv->qvx_mac_iface;
	if (!mac) {
		QVX_ERR("Error in deriving the mac driver interface");
		goto out_free_skb;
	}
	mac->qvx_drv = drv;
	action = ccx->process_ccx_recv_pkt(ccx, &pkt, &event);
	qvx_work_trigger(mac, action, &event);
out_free_skb:
	/* Every frame taken above is freed here, whatever the outcome. */
	kfree_skb(skb);
out_free_event:
	/* trigger_event copied what it keeps */
	if (event.buff) {
		QVX_TRACE("Freeing the ccx event buffer");
		kfree(event.buff);
	}
	/* Queues the next run while frames wait; with three frames queued, three runs follow, each
	   taking one. Queuing a work item that is already pending does nothing. */
	if (drv->data_count)
		queue_work(drv->qvx_work_queue, &drv->work_structure_rx);
	QVX_TRACE("@ Returning from qvx_workfunction");
}

static void qvx_work(struct work_struct *work)
{
	struct qvx_drv_mngr *drv =
		container_of(work, struct qvx_drv_mngr, work_structure_rx);

	/* Records the task before the run so qvx_in_work can recognise calls made from inside it. */
	qvx_work_set_task(drv, current);
	qvx_work_run(drv);
	/* replaced by deinit or init while this run used it */
	if (drv->work_retired) {
		/* Detaches a manager replaced during the run only now, once qvx_work_run no longer uses
		   it. */
		drv->work_retired->qvx_ccx_mngr_detach(drv->work_retired);
		drv->work_retired = NULL;
	}
	drv->work_ccx = NULL;
	qvx_work_set_task(drv, NULL);
}

static int qvx_drv_mngr_init(struct qvx_drv_mngr *drv, void *context)
{
	struct qvx_ccx_interface *ccx;
	int status = QVX_SUCCESS;

	if (!drv || !context)
		return QVX_INVALID_PRM;
	/* context is only checked for null. When attach fails, the old manager is still replaced, by
	   null, and QVX_ERROR is returned. */
	ccx = qvx_ccx_attach(drv);
	if (!ccx) {
		QVX_ERR("Failed to attach ccx");
		status = QVX_ERROR;
	}
	qvx_drv_replace_ccx(drv, ccx);
	QVX_TRACE("Initialized QVX Driver ret = %d\n", status);
	return status;
}

static int qvx_drv_mngr_deinit(struct qvx_drv_mngr *drv)
{
	if (!drv) {
		QVX_ERR("Invalid qvx_drv handle");
		return QVX_INVALID_PRM;
	}
	/* Drains first, so queued frames are dropped rather than given to a manager that is about to
	   go. */
	qvx_rx_list_drain(drv);
	qvx_drv_replace_ccx(drv, NULL);
	QVX_TRACE("De-Initialized QVX Driver ret=%d\n", QVX_SUCCESS);
	return QVX_SUCCESS;
}

/* Takes ownership of |skb| unless an argument is missing. */
static int qvx_drv_recv_pkt(struct qvx_drv_mngr *drv, struct sk_buff *skb)
{
	int status;

	/* Missing arguments return before append, leaving the frame with the caller. */
	if (!drv || !skb)
		return QVX_INVALID_PRM;
	status = qvx_rx_list_append(drv, skb);
	/* Work is queued only when the frame was appended; on failure append has already freed it. */
	if (status == QVX_SUCCESS)
		queue_work(drv->qvx_work_queue, &drv->work_structure_rx);
	return status;
}

static int qvx_drv_raise_ts_event(struct qvx_drv_mac_interface *mac, u32 type,
				  u8 *report, u32 length)
{
	int status = QVX_SUCCESS;

	/* Only ADDTS and DELTS report types raise an event; any other type returns success with no
	   event. */
	if (type == REPORT_ADDTS) {
		status = mac->trigger_event(mac, ADDTS_NOTIFICATION, report,
					    length);
		if (status)
			QVX_ERR("Error in triggering event for ADDTS status notification");
	} else if (type == REPORT_DELTS) {
		status = mac->trigger_event(mac, DELTS_NOTIFICATION, report,
					    length);
		if (status)
			QVX_ERR("Error in triggering event for DELTS status notification");
	}
	return status;
}

/* Takes ownership of |report| once the arguments are accepted. */
static int qvx_drv_recv_notification(struct qvx_drv_mngr *drv, u8 *report,
				     u32 length, u32 report_type,
				     enum qvx_drv_notification state)
{
	struct qvx_drv_mac_interface *mac;
	struct qvx_ccx_interface *ccx;
	qvx_tx_param_t tx;
	int status = QVX_SUCCESS;

	QVX_TRACE("FUNC INIT: %s\n", __func__);
	ccx = drv ? rcu_dereference_raw(drv->ccx_iface) : NULL;
	/* Returns without freeing report; past this point report is freed on every path. */
	if (!ccx || !report) {
		QVX_ERR("%s :recv failed: qvx_drv->ccx_iface = %p ccx_qvx_report = %p\n",
			__func__, ccx, report);
		return QVX_INVALID_PRM;
	}
	memset(&tx, 0, sizeof(tx));
	/* Stored before anything else, so from now on the worker drops frames when the state is
	   disconnected. */
	drv->connection_state = state;
	QVX_TRACE("%s qvx_drv->connection_state = %d\n", __func__, state);
	if (state == QVX_STA_DISCONNECTED) {
		QVX_ERR("%s Device NOT Connected\n", __func__);
		goto out;
	}
	if (ccx->qvx_ccx_recv_notification(ccx, report, length, report_type,
					   &tx) != CCX_SUCCESS) {
		QVX_ERR("Error in parsing the qvx ccx receive notification");
		status = QVX_ERROR;
		goto out;
	}
	mac = drv->qvx_mac_iface;
	if (!mac) {
		QVX_LOG(WL_DBG_INFO, QVX_ZONE_ERROR,
			"Error in allocating the memory mac driver interface");
		status = QVX_ERROR;
		goto out;
	}
	/* Sends the body built by the handler; tx was zeroed, so buff stays null unless the handler
	   set it, and it is freed at out whether or not sending succeeded. */
	status = mac->send_tx(mac, &tx);
	if (status) {
		QVX_ERR("Error in sending the data packet to tx path");
		goto out;
	}
	/* The ADDTS or DELTS event is raised only after the frame was sent. */
	status = qvx_drv_raise_ts_event(mac, report_type, report, length);
out:
	QVX_TRACE("status :%d\n", status);
	os_mem_free(tx.buff);
	kfree(report);
	QVX_TRACE("%s :FUNC EXIT", __func__);
	return status;
}

static int qvx_drv_bld_assoc_info(struct qvx_drv_mngr *drv, void *assoc_info,
				  struct sk_buff *skb)
{
	u8 assoc_buff[ASSOC_IE_BUFF_LEN];
	struct qvx_ccx_interface *ccx;
	struct ccx_bld_info info;
	u8 *dest;
	int status;

	ccx = drv ? rcu_dereference_raw(drv->ccx_iface) : NULL;
	if (!ccx || !assoc_info) {
		QVX_ERR("%s Invalid parameter qvx_drv=%p assoc_info=%p\n",
			__func__, drv, assoc_info);
		return QVX_INVALID_PRM;
	}
	memset(&info, 0, sizeof(info));
	info.ccx_bld_type = QVX_CCX_BUILD_ASSOC_IE;
	info.out_buff = assoc_buff;
	info.out_buff_len = sizeof(assoc_buff);
	info.in_buff = assoc_info;
	/* The input length is taken as sizeof(struct ccx_conn_info), so assoc_info must point to at
	   least that many bytes. */
	info.in_buff_len = sizeof(struct ccx_conn_info);
	status = ccx->qvx_ccx_build_info(ccx, &info);
	/* Only a successful build writes into skb; os_tx_buff_put returns null when the frame's
	   tailroom is shorter than ret_len. A failed build status is returned unchanged. */
	if (status == CCX_SUCCESS) {
		dest = os_tx_buff_put(skb, info.ret_len);
		if (dest) {
			os_memcpy(dest, assoc_buff, info.ret_len);
		} else {
			QVX_ERR("%s tx_buff_put failed assoc_buff = %p\n",
				__func__, assoc_buff);
			status = QVX_ERROR;
		}
	}
	QVX_TRACE("%s Exit status = %d\n", __func__, status);
	return status;
}

static int __init qvx_drv_init(void)
{
	struct qvx_drv_mngr *drv;
	int status = QVX_SUCCESS;

	/* zeroed: ccx_iface and connection_state are read before being set */
	drv = kzalloc(sizeof(*drv), GFP_KERNEL);
	if (!drv) {
		QVX_ERR("Failed to allocate memory for qvx_drv_mngr");
		return 0;
	}
	/* max_active of 1 lets at most one work item of this queue run at a time. */
	drv->qvx_work_queue = alloc_workqueue("QVX_QUEUE", WQ_MEM_RECLAIM, 1);
	if (!drv->qvx_work_queue) {
		status = QVX_ERROR;
		goto out_free_drv;
	}
	/* The work item, lock and list are set up before qvx_mac80211_attach receives drv. */
	INIT_WORK(&drv->work_structure_rx, qvx_work);
	spin_lock_init(&drv->work_lock);
	qvx_rx_list_init(drv);
	drv->qvx_drv_mngr_init = qvx_drv_mngr_init;
	drv->qvx_drv_mngr_deinit = qvx_drv_mngr_deinit;
	drv->qvx_drv_recv_pkt = qvx_drv_recv_pkt;
	drv->qvx_drv_recv_notification = qvx_drv_recv_notification;
	drv->qvx_drv_bld_assoc_info = qvx_drv_bld_assoc_info;

	/* mac80211 gets three hooks directly; init and recv_pkt are reached through the function
	   pointers stored in drv. */
	drv->qvx_mac_iface = qvx_mac80211_attach(drv, qvx_drv_recv_notification,
						 qvx_drv_mngr_deinit,
						 qvx_drv_bld_assoc_info);
	if (!drv->qvx_mac_iface) {
		QVX_ERR("Failed to initialize mac80211 interface");
		status = QVX_ERROR;
		goto out_destroy_queue;
	}
	glb_drv_mngr = drv;
	QVX_TRACE("QVX Driver Module Init ret=%d\n", status);
	return 0;

out_destroy_queue:
	qvx_rx_list_drain(drv);
	flush_workqueue(drv->qvx_work_queue);
	destroy_workqueue(drv->qvx_work_queue);
out_free_drv:
	kfree(drv);
	glb_drv_mngr = NULL;
	QVX_TRACE("QVX Driver Module Init ret=%d\n", status);
	/* the module stays loaded and inactive */
	return 0;
}

static void __exit qvx_drv_exit(void)
{
	struct qvx_drv_mngr *drv = glb_drv_mngr;

	if (drv) {
		/* Drains before destroy_workqueue, which lets remaining work finish; with no worker left,
		   the manager is detached directly instead of through qvx_drv_replace_ccx. */
		qvx_rx_list_drain(drv);
		destroy_workqueue(drv->qvx_work_queue);
		if (drv->ccx_iface) {
			drv->ccx_iface->qvx_ccx_mngr_detach(drv->ccx_iface);
			drv->ccx_iface = NULL;
		}
		/* The MAC interface returned by attach belongs to the module and is freed here. */
		kfree(drv->qvx_mac_iface);
		kfree(drv);
		glb_drv_mngr = NULL;
	}
	QVX_TRACE("QVX Driver Module Exit");
}

module_init(qvx_drv_init);
module_exit(qvx_drv_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("CCX extensions for the WLAN stack");
