/*
 * Compile-check stand-in for the device kernel's mac80211 attach hook and
 * debug log: lets modpost resolve the CCX module's imports. Never installed.
 */
#include <linux/module.h>

#include "qvx_mac80211.h"

struct qvx_drv_mac_interface *
qvx_mac80211_attach(struct qvx_drv_mngr *drv,
		    qvx_drv_recv_notification_fn recv_notification,
		    qvx_drv_mngr_deinit_fn mngr_deinit,
		    qvx_drv_bld_assoc_info_fn bld_assoc_info)
{
	return NULL;
}
EXPORT_SYMBOL(qvx_mac80211_attach);

int ModulePriorityZoneEnabled(unsigned int module, unsigned int priority,
			      unsigned int zone)
{
	return 0;
}
EXPORT_SYMBOL(ModulePriorityZoneEnabled);

void debug_logs(unsigned int module, unsigned int priority, unsigned int zone,
		const char *format, ...)
{
}
EXPORT_SYMBOL(debug_logs);

MODULE_LICENSE("GPL");
