// Driver-private commands that hand the driver a record or values: a copy of a record, an
// admission-control request, transmit-power and TKIP settings.
#include <netlink/attr.h>
#include <netlink/data.h>

#include "nl80211_client.h"
#include "nl80211_log.h"
#include "request.h"

namespace {

// This holds the attribute id, the record to copy and its length in bytes, for addRecordCopy.
struct RecordArgs {
    int attr;
    const void* record;
    int length;
};

// attrIds holds four ids, used by addCacRequest for the kind, the record bytes, the record size
// and a constant 1.
struct CacArgs {
    const int* attrIds;
    int kind;
    const NL80211_CAC_params_driver* record;
};

// These are parallel arrays: count attribute ids, each paired with the u32 value at the same
// index.
struct ValuesArgs {
    const int* attrIds;
    int count;
    const uint32_t* values;
};

// The record goes out as a copy kept in `data` until the connection closes.
int addRecordCopy(nl_msg* message, const void* arg) {
    const auto* args = static_cast<const RecordArgs*>(arg);
    // nl_data_alloc makes its own copy of length bytes. The attribute is then filled from that
    // copy, not from the caller's record.
    data = nl_data_alloc(args->record, static_cast<size_t>(args->length));
    if (data == nullptr) {
        NL80211_PRINT(1, "data memory is not allocated\n");
        return NL80211_STATUS_NO_COPY;
    }
    NL80211_PRINT(0, "data memory is allocated and copying data into msg structure\n ");
    if (nla_put(message, args->attr, static_cast<int>(nl_data_get_size(data)), nl_data_get(data)) <
        0)
        return NL80211_STATUS_SEND_FAILED;
    return 0;
}

// The attributes go in the order of attrIds. Building stops at the first put that fails.
int addCacRequest(nl_msg* message, const void* arg) {
    const auto* args = static_cast<const CacArgs*>(arg);
    NL80211_PRINT(0, "BUFFER LEGTH = %d \n", NL80211_CAC_PARAMS_SIZE);
    if (nla_put_u32(message, args->attrIds[0], static_cast<uint32_t>(args->kind)) < 0 ||
        nla_put(message, args->attrIds[1], NL80211_CAC_PARAMS_SIZE, args->record) < 0 ||
        nla_put_u32(message, args->attrIds[2], NL80211_CAC_PARAMS_SIZE) < 0 ||
        nla_put_u32(message, args->attrIds[3], 1) < 0) {
        return NL80211_STATUS_SEND_FAILED;
    }
    NL80211_PRINT(0, "Succesfully sent \n");
    return 0;
}

// Building stops at the first failing put. Attributes already put stay in the message.
int addValues(nl_msg* message, const void* arg) {
    const auto* args = static_cast<const ValuesArgs*>(arg);
    for (int i = 0; i < args->count; ++i) {
        if (nla_put_u32(message, args->attrIds[i], args->values[i]) < 0)
            return NL80211_STATUS_SEND_FAILED;
    }
    return 0;
}

// The command row carries addValues as its request builder and no reply parser, and args is handed
// along with it.
int sendValues(int cmd, const int* attrIds, int count, const uint32_t* values) {
    const ValuesArgs args{attrIds, count, values};
    const wlan::Nl80211Command command{static_cast<uint8_t>(cmd), 0, addValues, nullptr};
    return wlan::sendDriverCommand(command, &args);
}

} // namespace

// Any record goes out as one attribute attr, holding a copy of length bytes.
int nl80211_send_driver(int cmd, int attr, const void* record, int length) {
    const RecordArgs args{attr, record, length};
    const wlan::Nl80211Command command{static_cast<uint8_t>(cmd), 0, addRecordCopy, nullptr};
    return wlan::sendDriverCommand(command, &args);
}

int nl80211_send_CCX(int cmd, const int attr_ids[4], int kind,
                     const NL80211_CAC_params_driver* record) {
    const CacArgs args{attr_ids, kind, record};
    const wlan::Nl80211Command command{static_cast<uint8_t>(cmd), 0, addCacRequest, nullptr};
    return wlan::sendDriverCommand(command, &args);
}

void nl80211_fill_ccx_structure(int cmd, const int attr_ids[4], NL80211_CAC_params_driver* record,
                                int type) {
    // Only the CAC command is accepted. Anything else is logged and ignored, with no status
    // returned.
    if (cmd != DRV_CMD_CCX_CAC) {
        NL80211_PRINT(1, "Invalid type. Can't fill the structure \n");
        return;
    }
    // The only types accepted are 7 and 8, which map to kinds 1 and 2.
    if (type != 7 && type != 8) {
        NL80211_PRINT(0, "Invalid option passed. Can't pass the structure nlsockets \n");
        return;
    }
    // Type 7 is request kind 1, type 8 kind 2.
    const int result = nl80211_send_CCX(cmd, attr_ids, type - 6, record);
    // A negative result is only logged, because the function returns nothing.
    if (result < 0) {
        NL80211_PRINT(1,
                      "Error in sending the data to the driver.Inside nl80211_send_to_cac "
                      "attribute yyy \n Status value = %d ",
                      result);
    } else {
        NL80211_PRINT(0, " Succesfully sent to CAC ");
    }
}

// value2 is dereferenced, so it must point to an int. attr_ids[0] carries value and attr_ids[1]
// carries *value2. A negative int wraps, so -1 is sent as 0xFFFFFFFF.
int nl80211_set_tx_power(int cmd, const int attr_ids[2], int value, const int* value2) {
    const uint32_t values[2] = {static_cast<uint32_t>(value), static_cast<uint32_t>(*value2)};
    return sendValues(cmd, attr_ids, 2, values);
}

// This sends a single u32 attribute, attr_ids[0].
int nl80211_tkip_control(int cmd, const int attr_ids[1], int value) {
    const uint32_t values[1] = {static_cast<uint32_t>(value)};
    return sendValues(cmd, attr_ids, 1, values);
}
