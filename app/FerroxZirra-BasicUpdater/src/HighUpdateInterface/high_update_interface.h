// The package layer: a whole engine update from an update package held in memory. The package
// is a ZIP archive whose entries are extracted into memory; "Metadata.xml" holds the rules,
// which are checked against the engine's parameters and applied through the bootloader session.
// Results 1 success, -1 transfer, -2 execution, -3 bootloader not caught, -4 metadata,
// -5 archive, -6 rule check, -7 no rule matched.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include <tinyxml2.h>

#include "HighUpdateInterface/metadata_rule.h"
#include "LowUpdateInterface/low_update_interface.h"

class IHightUpdateInterface {
  public:
    // The package layer of the process (never null).
    static IHightUpdateInterface* GetHandler();

    virtual int Initialize() = 0;
    virtual void DeInitialize() = 0;
    virtual int LoadPackageBuffer(unsigned char* data, int size) = 0;
    virtual int GetUpdateSize() = 0;
    virtual int GetRunningFWVersion(char* buffer, int size) = 0;
    virtual int GetStatus(CUpdateStatus* status) = 0;
    virtual void SetCallbacks(void (*status)(), void (*sleep)(int ms)) = 0;

  protected:
    ~IHightUpdateInterface() = default;
};

class CHightUpdateInterface final : public IHightUpdateInterface {
  public:
    using SessionProvider = ILowUpdateInterface* (*)();
    using Files = std::vector<std::unique_ptr<CUnzippedFiles>>;
    using Rules = std::vector<std::unique_ptr<CMetadataRule>>;

    explicit CHightUpdateInterface(SessionProvider provider = ILowUpdateInterface::GetHandler);
    CHightUpdateInterface(const CHightUpdateInterface&) = delete;
    CHightUpdateInterface& operator=(const CHightUpdateInterface&) = delete;

    int Initialize() override;
    void DeInitialize() override;
    int LoadPackageBuffer(unsigned char* data, int size) override;
    int GetUpdateSize() override;
    int GetRunningFWVersion(char* buffer, int size) override;
    int GetStatus(CUpdateStatus* status) override;
    void SetCallbacks(void (*status)(), void (*sleep)(int ms)) override;

    // The steps of a load, each 1 or -1 (ApplyRules: an update result).
    int LoadArchive(unsigned char* data, int size);
    int ParseMetadata();
    int CheckRules();
    int ApplyRules();

    const Files& files() const { return mFiles; }
    const Rules& rules() const { return mRules; }

  private:
    // Appends an extracted entry; -1 when memory runs out (the list keeps the earlier ones).
    int AddNewFile(HuiBuffer data, int32_t size, std::string name);
    CMetadataRule* NewRule();
    int parseRules(const tinyxml2::XMLElement* metadataRule);
    int parseFiles(const tinyxml2::XMLElement* metadataFiles);
    // The session from the provider, bound and initialised; null when either fails.
    ILowUpdateInterface* initialisedSession();
    void releasePackage();

    const SessionProvider mProvider; // set in ctor, never changes
    // A load's state, kept until the next load or DeInitialize().
    Files mFiles;
    tinyxml2::XMLDocument mDocument{true, tinyxml2::PRESERVE_WHITESPACE};
    Rules mRules;
    ILowUpdateInterface* mSession = nullptr;
};
