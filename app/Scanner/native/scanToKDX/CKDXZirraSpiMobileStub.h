// SPI engine stub (reader type 15): the spidev device, a power-cycling hardware reset and five
// IO lines on the engine control nodes, the inputs with a watcher thread each.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <android-base/unique_fd.h>

#include "kdx_interfaces.h"

// One line of the SPI engine. An input line with a status client runs a watcher thread that
// reports the node's changes to the client.
class CKDXZirraSpiIO : public IKDX_SPI_ScanengineIO {
  public:
    CKDXZirraSpiIO(const char* path, bool input);
    // Stops the watcher and waits for its thread; destroyed from the watcher's own client call,
    // the thread ends on its own once the call returns.
    virtual ~CKDXZirraSpiIO();
    CKDXZirraSpiIO(const CKDXZirraSpiIO&) = delete;
    CKDXZirraSpiIO& operator=(const CKDXZirraSpiIO&) = delete;

    void SetState(KDX_Scanengine_spi_control_value state) override;
    KDX_Scanengine_spi_control_value GetState() override;
    // Input lines: a client starts the watcher (or replaces the client of a running one); null
    // stops it.
    void RegisterStatusChangedClient(IKDX_IOClient* client) override;

  private:
    // What one watcher thread shares with its line.
    struct Watch;

    // Thread entry: runs ThreadRun of the watch, and frees it when the line left it behind.
    static void PollData(Watch* watch);
    void startWatcher(IKDX_IOClient* client);
    void stopWatcher();
    bool onWatcherThread() const;

    // set in ctor, never change
    const std::string mPath;
    const bool mInput;
    android::base::unique_fd mWakeRead;
    android::base::unique_fd mWakeWrite;

    // used by the registering thread; the watch is shared with its thread until that is joined
    std::unique_ptr<Watch> mWatch;
    std::thread mThread;
};

class CKDXZirraSpiMobileStub : public IKDX_SPI_ScanengineInterface {
  public:
    // Ends the process when the SPI device or a node is missing or not accessible.
    CKDXZirraSpiMobileStub();
    // Stops every watcher and closes the SPI device.
    virtual ~CKDXZirraSpiMobileStub();
    CKDXZirraSpiMobileStub(const CKDXZirraSpiMobileStub&) = delete;
    CKDXZirraSpiMobileStub& operator=(const CKDXZirraSpiMobileStub&) = delete;

    KDX_INT Spi_Init(const CKDX_SPI_Scanengine_InitParams& params) override;
    KDX_INT Spi_Deinit() override;
    void HardwareReset() override;
    IKDX_SPI_ScanengineIO* GetIOHandler(KDX_Scanengine_spi_control line) override;
    KDX_INT Spi_Transfer(const KDX_BYTE* tx, KDX_BYTE* rx, unsigned int length) override;

  private:
    static constexpr int kLineCount = 5;

    // open between Spi_Init and Spi_Deinit; declared first, closed after the watchers stopped
    android::base::unique_fd mSpi;

    // set in ctor, never change; in line order, destroyed in reverse
    CKDXZirraSpiIO mLines[kLineCount];
};
