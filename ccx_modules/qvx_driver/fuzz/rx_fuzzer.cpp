// The receive path over any frame: bytes -> frame -> qvx_ccx_process_pkt. The frame sits in a
// buffer of exactly its size; an event is what the handlers promise: a 328-byte scan request
// of 1 to 16 entries, or the whole frame for an ADDTS response.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "CCX/QvxCcxMngr.h"
#include "cvtest/fake_mac80211.h"

namespace
{

constexpr uint32_t kRrmReqSize = 328;

qvx_ccx_interface *ccxManager()
{
	static cvtest::FakeMac80211 mac; // the debug log the handlers write to
	static qvx_drv_mngr drv;
	static qvx_ccx_interface *ccx = [] {
		mac.setKeepLogs(false); // formatted, then dropped
		return qvx_ccx_attach(&drv);
	}();
	return ccx;
}

bool eventKept(enum action_code action, const qvx_ccx_event_data_st &event,
	       const uint8_t *frame, size_t size)
{
	const auto *bytes = static_cast<const uint8_t *>(event.buff);
	switch (action) {
	case QVX_ACTION_NONE:
		return !event.buff;
	case QVX_ACTION_BEACON_RM_REQUEST:
		return event.qvx_events == RM_SCAN_REQUEST && bytes &&
		       event.buffer_len == kRrmReqSize && bytes[0] >= 1 &&
		       bytes[0] <= 16;
	case QVX_ACTION_CAC_DO_ACTION:
		return event.qvx_events == CAC_TSM_EVENT && bytes &&
		       event.buffer_len == size && !memcmp(bytes, frame, size);
	default:
		return false;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	qvx_ccx_interface *ccx = ccxManager();
	if (!ccx)
		__builtin_trap();
	auto *frame = static_cast<uint8_t *>(malloc(size ? size : 1));
	if (size)
		memcpy(frame, data, size);
	ccx_pkt pkt = {frame, static_cast<uint32_t>(size), 0};
	qvx_ccx_event_data_st event = {};
	const enum action_code action = qvx_ccx_process_pkt(ccx, &pkt, &event);
	if (!eventKept(action, event, frame, size))
		__builtin_trap();
	free(event.buff);
	free(frame);
	return 0;
}
