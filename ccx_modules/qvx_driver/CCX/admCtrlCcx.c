/* Traffic-stream elements of re-association requests. */
#include <linux/string.h>

#include "QvxCcxMngr.h"

/* The current stream's TSPEC element followed by its TSRS element. */
int ccxMngr_getTspecInfoIE(const struct ccx_conn_info *conn,
			   struct ccx_bld_info *info)
{
	u8 ie[sizeof(conn->curr_tspec) + sizeof(conn->curr_tsrs_ie)];

	if (!conn)
		return ccx_ie_add(info, NULL, 0, __func__);
	memcpy(ie, &conn->curr_tspec, sizeof(conn->curr_tspec));
	memcpy(ie + sizeof(conn->curr_tspec), &conn->curr_tsrs_ie,
	       sizeof(conn->curr_tsrs_ie));
	return ccx_ie_add(info, ie, sizeof(ie), __func__);
}
