// A bootloader session for package-layer tests: answers from a script, records every call.
// The package layer under test takes it through ScriptedSession::provide().
#pragma once

#include <stdint.h>
#include <string.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "LowUpdateInterface/low_update_interface.h"

namespace fz::test {

class ScriptedSession : public ILowUpdateInterface {
  public:
    struct Transfer {
        unsigned char type;
        std::vector<uint8_t> data;
    };

    ScriptedSession() { sCurrent = this; }
    ScriptedSession(const ScriptedSession&) = delete;
    ScriptedSession& operator=(const ScriptedSession&) = delete;
    ~ScriptedSession() { sCurrent = nullptr; }
    static ILowUpdateInterface* provide() { return sCurrent; }

    // The script.
    int initResult = 1;
    int recovery = 0;
    std::map<int, std::string> params; // DeviceParams number to text; others are not read
    std::deque<int> floods;            // TryBootloaderFlooding answers, then 1
    std::map<unsigned char, int> transferResults; // by file type; others 1
    int executeResult = 1;

    // What happened.
    std::vector<std::string> calls;
    std::vector<Transfer> transfers;

    // Back to an empty script and record.
    void reset() {
        initResult = 1;
        recovery = 0;
        params.clear();
        floods.clear();
        transferResults.clear();
        executeResult = 1;
        calls.clear();
        transfers.clear();
    }

    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    int Init() override {
        calls.push_back("Init");
        return initResult;
    }
    int DeInit() override {
        calls.push_back("DeInit");
        return 1;
    }
    int TransferFile(unsigned char* data, int size, unsigned char type) override {
        calls.push_back("TransferFile " + std::to_string(type));
        transfers.push_back({type, std::vector<uint8_t>(data, data + size)});
        const auto it = transferResults.find(type);
        return it != transferResults.end() ? it->second : 1;
    }
    // As the session answers: the length, text copied only when shorter than the capacity.
    int GetDeviceParam(DeviceParams param, char* out, int capacity) override {
        calls.push_back("GetDeviceParam " + std::to_string(param));
        const auto it = params.find(param);
        if (it == params.end()) return 0;
        const int length = static_cast<int>(it->second.size());
        if (length < capacity) memcpy(out, it->second.data(), it->second.size());
        return length;
    }
    int GetStatus(CUpdateStatus* out) override {
        *out = {2, 0, 0};
        return 1;
    }
    int TryBootloaderFlooding() override {
        calls.push_back("TryBootloaderFlooding");
        if (floods.empty()) return 1;
        const int result = floods.front();
        floods.pop_front();
        return result;
    }
    int RestartDevice() override {
        calls.push_back("RestartDevice");
        return 1;
    }
    int ExecuteFile(unsigned char type) override {
        calls.push_back("ExecuteFile " + std::to_string(type));
        return executeResult;
    }
    int IsRecoveryModeOn() override { return recovery; }
    void Set_Update_Callback(void (*)()) override { calls.push_back("Set_Update_Callback"); }
    void Set_Sleep(void (*)(int)) override { calls.push_back("Set_Sleep"); }

  private:
    static inline ScriptedSession* sCurrent = nullptr;
};

} // namespace fz::test
