/* Traffic-stream elements of re-association requests. */
#include "QvxCcxMngr.h"
#include "QvxDrvOs.h"

/* The current stream's TSPEC element followed by its TSRS element. */
int ccxMngr_getTspecInfoIE(const struct ccx_conn_info *conn,
			   struct ccx_bld_info *info)
{
	if (!conn ||
	    ccx_ie_append(info, &conn->curr_tspec, sizeof(conn->curr_tspec)) ||
	    ccx_ie_append(info, &conn->curr_tsrs_ie,
			  sizeof(conn->curr_tsrs_ie))) {
		QVX_ERR("Invalid Param");
		return CCX_INVALID_PRM;
	}
	QVX_TRACE("%s ret=%d ie_len=%d", __func__, 0, info->ret_len);
	return CCX_SUCCESS;
}
