// A camera service for tests, installed as the process's camera service while it lives.
// Tests set up cameras (offered preview sizes, scripted failures), read back what the client
// did (connects, parameters, preview, callback flags) and send preview frames, which reach the
// client on the service's own thread, as binder threads would deliver them.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include <camera/ICameraService.h>
#include <utils/Errors.h>
#include <utils/RefBase.h>

namespace cvtest {

// An NV21-shaped frame: width x height luminance bytes (byte i is seed + i, wrapping), then
// width x height / 2 chroma bytes of 0x80.
std::vector<uint8_t> nv21Frame(int width, int height, uint8_t seed = 0);
// Frame memory that can be sent any number of times without being copied again.
android::sp<android::IMemory> frameMemory(std::vector<uint8_t> frame);

class FakeCameraService {
  public:
    FakeCameraService();
    ~FakeCameraService();
    FakeCameraService(const FakeCameraService&) = delete;
    FakeCameraService& operator=(const FakeCameraService&) = delete;

    // Camera `id` exists and offers `supportedSizes` ("640x480,752x480"); nullptr leaves the
    // supported-sizes parameter out.
    void addCamera(int id, const char* supportedSizes);
    // The next `count` connect attempts fail.
    void failConnects(int count);
    // Answers of the camera's next setParameters / startPreview calls (OK by default).
    void setParametersStatus(int id, android::status_t status);
    void setStartPreviewStatus(int id, android::status_t status);

    struct Connect {
        int cameraId;
        std::string clientName; // UTF-8
        int uid;
        bool accepted;
    };
    // Every connect attempt, in order.
    std::vector<Connect> connects() const;
    bool connected(int id) const;
    bool previewRunning(int id) const;
    int disconnects(int id) const;
    int startPreviewCalls(int id) const;
    int stopPreviewCalls(int id) const;
    // Every parameter text the client sent, accepted or not.
    std::vector<std::string> sentParameters(int id) const;
    // Preview size of the accepted parameters ("752x480"), empty before any.
    std::string previewSize(int id) const;
    // Every preview-callback flag value the client set, in order.
    std::vector<int> callbackFlags(int id) const;

    // Sends one preview frame to the camera's client from the service thread and waits until
    // the client's callback has returned. True when the frame reached a client: connected,
    // preview running and preview callbacks enabled.
    bool sendPreviewFrame(int id, std::vector<uint8_t> frame);
    // The same with frame memory of the test's own; `enteredNs`, when given, receives the
    // steady-clock time (ns) at which the client's callback was entered.
    bool sendPreviewFrame(int id, const android::sp<android::IMemory>& frame,
                          int64_t* enteredNs = nullptr);
    // Sends `frame` back to back from the service thread, as a camera does when frames are
    // taken as fast as they come, while `more()` answers true (asked before each frame, on the
    // service thread). Answers the number of frames that reached a client.
    int streamPreviewFrames(int id, const android::sp<android::IMemory>& frame,
                            const std::function<bool()>& more);

    class Service;

  private:
    android::sp<Service> mService; // set in ctor, never changes
};

} // namespace cvtest
