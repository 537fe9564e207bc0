// A unit of the bridge's tests: its two storage files, connected to the stand-in libKDX as the
// natives do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_support.h"
#include "com_corvane_scanner_GenericKDXScanner.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_kdx.h"
#include "cvtest/log_capture.h"

namespace scantokdx::test {

class BridgeUnit : public testing::Test {
  protected:
    static constexpr char kNatives[] = "com_corvane_scanner_GenericKDXScanner.cpp";
    static constexpr char kSector0[] = "/data/scanner/sector0";
    static constexpr char kSector1[] = "/data/scanner/sector1";
    static constexpr char kPackage[] = "com.corvane.test";

    void SetUp() override {
        root.write(kSector0, "");
        root.write(kSector1, "");
    }

    void setReaderType(int type) {
        root.write("/sys/devices/platform/factory_data/factory_data_reader_type",
                   std::to_string(type) + "\n");
    }
    // connectToKDX with kPackage as the calling application; counts its reads.
    bool connect() {
        return connectToKDX(openKdxLibrary(), root.path(kSector0).c_str(),
                            root.path(kSector1).c_str(), [this] {
                                ++packageNameReads;
                                return std::optional<std::string>(kPackage);
                            });
    }
    // Whether the natives logged the located message.
    bool logged(int priority, const char* function, const std::string& text) const {
        return hasLocated(log, priority, kNatives, function, text);
    }
    // The setters libKDX was called through, in order.
    static std::vector<cvtest::kdx::Setter> setters() {
        std::vector<cvtest::kdx::Setter> called;
        for (const cvtest::kdx::SetterCall& call : cvtest::kdx::calls())
            called.push_back(call.setter);
        return called;
    }

    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
    int packageNameReads = 0;
};

} // namespace scantokdx::test
