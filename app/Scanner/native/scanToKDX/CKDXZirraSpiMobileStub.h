// SPI engine stub (reader type 15): the spidev device, a power-cycling hardware reset and five
// IO lines on the engine control nodes, the inputs with a watcher thread each.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <android-base/unique_fd.h>

#include "kdx_interfaces.h"

// One line of the SPI engine. An input line with a status client runs a watcher thread that
// reports the node's changes to the client.
class CKDXZirraSpiIO : public IKDX_SPI_ScanengineIO {
  public:
    CKDXZirraSpiIO(const char* path, bool input);
    // Stops the watcher and waits for its thread.
    virtual ~CKDXZirraSpiIO();
    CKDXZirraSpiIO(const CKDXZirraSpiIO&) = delete;
    CKDXZirraSpiIO& operator=(const CKDXZirraSpiIO&) = delete;

    void SetState(KDX_Scanengine_spi_control_value state) override;
    KDX_Scanengine_spi_control_value GetState() override;
    // Input lines: a client starts the watcher (or replaces the client of a running one); null
    // stops it.
    void RegisterStatusChangedClient(IKDX_IOClient* client) override;

    // Thread entry: runs ThreadRun of the line.
    static void PollData(CKDXZirraSpiIO* line);

  private:
    void ThreadRun();
    void startWatcher();
    void stopWatcher();
    bool onWatcherThread() const;

    // set in ctor, never change
    const std::string mPath;
    const bool mInput;
    android::base::unique_fd mWakeRead;
    android::base::unique_fd mWakeWrite;

    // shared with the watcher thread
    std::atomic<IKDX_IOClient*> mClient{nullptr};
    std::atomic<bool> mRunning{false}; // a watcher is wanted
    std::atomic<bool> mAlive{false};   // the watcher thread is inside its loop

    // used by the registering thread only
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

    // set in ctor, never change; in line order, destroyed in reverse
    CKDXZirraSpiIO mLines[kLineCount];

    // open between Spi_Init and Spi_Deinit
    android::base::unique_fd mSpi;
};
