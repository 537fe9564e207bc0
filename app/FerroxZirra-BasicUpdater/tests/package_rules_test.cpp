// Reading "Metadata.xml" and checking and applying its rules, on a scripted session.
#include <gtest/gtest.h>

#include "HighUpdateInterface/high_update_interface.h"
#include "LowUpdateInterface/low_update_session.h"
#include "cvtest/fake_scan_engine.h"
#include "engine_link.h"
#include "package_builder.h"
#include "scripted_session.h"

namespace fz::test {
namespace {

using Calls = std::vector<std::string>;

// Builds one Condition element from its three texts as given, with no escaping, so callers write a
// less-than operator as "&lt;" to keep the XML well formed.
std::string condition(const std::string& statement, const std::string& operation,
                      const std::string& value) {
    return "<Condition><Statement>" + statement + "</Statement><Operation>" + operation +
           "</Operation><Value>" + value + "</Value></Condition>";
}

// An Update action whose single string parameter names the archive entry to send.
std::string update(const std::string& entry) {
    return "<Action><ConditionAction>Update</ConditionAction><ConditionActionParams><string>" +
           entry + "</string></ConditionActionParams></Action>";
}

// An empty `conditions` gives an empty Conditions element, and the tests below show that such a
// rule matches, for example rule("", update("app.bin")) loads with result 1.
std::string rule(const std::string& conditions, const std::string& actions) {
    return "<Rule><Conditions>" + conditions + "</Conditions><Actions>" + actions +
           "</Actions></Rule>";
}

// Declares an entry's name and its FileType text; the version is fixed, since no test here depends
// on it.
std::string packFile(const std::string& name, const std::string& type) {
    return "<PackFiles><Name>" + name + "</Name><Version>1.0</Version><FileType>" + type +
           "</FileType></PackFiles>";
}

std::string metadata(const std::string& rules, const std::string& files,
                     const std::string& version = "1.0.0.0") {
    return "<?xml version=\"1.0\"?>\n<Metadata>\n  <SupportedVersion>" + version +
           "</SupportedVersion>\n  <MetadataRule>" + rules + "</MetadataRule>\n  <MetadataFiles>" +
           files + "</MetadataFiles>\n</Metadata>\n";
}

// Runs the high-level layer against a ScriptedSession that records every engine call as text and
// answers from scripted results, so each test checks both the returned code and the call sequence.
class Rules : public ::testing::Test {
  protected:
    Rules() {
        // These two device texts are what conditions on SwAppVersion and ModelName compare
        // against; Condition cases add the other parameters per test.
        mSession.params[SwAppVersion] = "1.2.3";
        mSession.params[ModelName] = "FX-20";
    }

    // A package of an updater "upd.bin" (type Updater), an application "app.bin", a
    // configuration "cfg.bin" and the rules.
    int load(const std::string& xml) {
        // Metadata.xml is written last, after the three payload entries. The return is
        // LoadPackageBuffer's code: 1 on success, -1 for a failed transfer, -2 for a failed
        // execution, -3 when the bootloader is not hooked, -4 for bad metadata, -6 when the rule
        // check cannot start, and -7 when no rule matched.
        mPackage = buildPackage({{"upd.bin", kUpdater},
                                 {"app.bin", kApplication},
                                 {"cfg.bin", kConfiguration},
                                 {"Metadata.xml", bytesOf(xml)}});
        return mLayer.LoadPackageBuffer(mPackage.data(), static_cast<int>(mPackage.size()));
    }
    std::string files() const {
        // The FileType texts map to the numbers 1, 2 and 3, which show up in the recorded
        // "TransferFile n" calls for these entries.
        return packFile("upd.bin", "Updater") + packFile("app.bin", "Application") +
               packFile("cfg.bin", "Configuration");
    }
    // Calls after the rule check.
    Calls engineCalls() const {
        Calls calls;
        // rfind with position 0 is a prefix test, so every GetDeviceParam call is dropped whatever
        // parameter it names, along with Init.
        for (const std::string& c : mSession.calls) {
            if (c != "Init" && c.rfind("GetDeviceParam", 0) != 0) calls.push_back(c);
        }
        return calls;
    }

    // The payload sizes 300, 640 and 20 add up to the 960 that GetUpdateSize reports; Metadata.xml
    // is not part of that sum.
    const Bytes kUpdater = pattern(300, 1);
    const Bytes kApplication = pattern(640, 2);
    const Bytes kConfiguration = pattern(20, 3);
    ScriptedSession mSession;
    // Declared after mSession, so the session is constructed first.
    CHightUpdateInterface mLayer{ScriptedSession::provide};
    Bytes mPackage;
};

TEST_F(Rules, MatchedRuleHooksWithTheUpdaterAndSendsTheOtherFiles) {
    const std::string xml =
            metadata(rule(condition("SwAppVersion", "&lt;", "2.0.1"),
                          update("upd.bin") + update("app.bin") + update("cfg.bin")),
                     files());
    EXPECT_EQ(load(xml), 1);
    // A matched rule restarts the device and tries to hook the bootloader, then sends and starts
    // the updater, and only then sends the other files in the order of their actions.
    EXPECT_EQ(engineCalls(), (Calls{"RestartDevice", "TryBootloaderFlooding", "TransferFile 1",
                                    "ExecuteFile 1", "TransferFile 2", "TransferFile 3"}));
    ASSERT_EQ(mSession.transfers.size(), 3u);
    EXPECT_EQ(mSession.transfers[0].data, kUpdater);
    EXPECT_EQ(mSession.transfers[1].data, kApplication);
    EXPECT_EQ(mSession.transfers[2].data, kConfiguration);
    EXPECT_EQ(mLayer.GetUpdateSize(), 960);
    ASSERT_EQ(mLayer.rules().size(), 1u);
    EXPECT_EQ(mLayer.rules()[0]->matched, 1);
}

TEST_F(Rules, SupportedVersionMustBeExact) {
    const std::string rules = rule(condition("ModelName", "==", "FX-20"), update("app.bin"));
    // Covers a trailing space, a different last digit and an empty text; mSession.calls is cleared
    // each time so the check shows that a refused version stops before any engine call, Init
    // included.
    for (const char* version : {"1.0.0.0 ", "1.0.0.1", ""}) {
        mSession.calls.clear();
        EXPECT_EQ(load(metadata(rules, files(), version)), -4) << version;
        EXPECT_TRUE(mSession.calls.empty());
    }
    EXPECT_EQ(load(metadata(rules, files(), "2.0.0.0")), 1);
}

TEST_F(Rules, MetadataErrorsEndBeforeTheEngine) {
    const std::string good = rule("", update("app.bin"));
    // Four ways metadata is rejected: a PackFiles naming an entry that is not in the archive, a
    // PackFiles with no FileType, one with an empty Name, and an Action with no ConditionAction.
    // Each gives -4 with no engine call.
    for (const std::string& xml :
         {metadata(good, packFile("missing.bin", "Application")),
          metadata(good, "<PackFiles><Name>app.bin</Name><Version>1</Version></PackFiles>"),
          metadata(good,
                   "<PackFiles><Name/><Version>1</Version><FileType>2</FileType>"
                   "</PackFiles>"),
          metadata(rule("",
                        "<Action><ConditionActionParams><string>app.bin</string>"
                        "</ConditionActionParams></Action>"),
                   files())}) {
        mSession.calls.clear();
        EXPECT_EQ(load(xml), -4) << xml;
        EXPECT_TRUE(mSession.calls.empty());
    }
}

TEST_F(Rules, DocumentsWithoutRulesMatchNothing) {
    // Unknown roots, text that does not parse, an empty document and a Metadata with no
    // MetadataRule all give -7 after Init, with no parameter read and no restart.
    for (const std::string& xml :
         {std::string("<Other/>"), std::string("not xml <"), std::string(),
          std::string("<Metadata><SupportedVersion>1.0.0.0</SupportedVersion></Metadata>")}) {
        mSession.calls.clear();
        EXPECT_EQ(load(xml), -7) << xml;
        EXPECT_EQ(mSession.calls, Calls{"Init"}) << "the rule check still ran";
    }
    // No Metadata.xml at all.
    mPackage = buildPackage({{"app.bin", kApplication}});
    mSession.calls.clear();
    EXPECT_EQ(mLayer.LoadPackageBuffer(mPackage.data(), static_cast<int>(mPackage.size())), -7);
    EXPECT_EQ(mSession.calls, Calls{"Init"});
}

TEST_F(Rules, SessionThatDoesNotStartFailsTheRuleCheck) {
    // A failing Init is reported as a rule-check failure (-6), and nothing after it runs.
    mSession.initResult = -1;
    EXPECT_EQ(load(metadata(rule("", update("app.bin")), files())), -6);
    EXPECT_EQ(mSession.calls, Calls{"Init"});
}

struct ConditionCase {
    const char* statement;
    const char* operation;
    const char* value;
    bool holds;
};

// Uses the Rules fixture, so each case builds a full package, and its rule has no actions: a
// condition that holds only restarts the device.
class Condition : public Rules, public ::testing::WithParamInterface<ConditionCase> {};

// The device's SwAppVersion is "1.2.3", its ModelName "FX-20"; "10.0.0" and an empty text are
// set per case on the other parameters.
TEST_P(Condition, IsCheckedAgainstTheDeviceText) {
    const ConditionCase& c = GetParam();
    // "10.0.0" gives a version-like text whose digit count differs from the compared value, and
    // the empty text and the 20-character text check that unusable device answers fail the
    // comparison.
    mSession.params[FamilyName] = "10.0.0";
    mSession.params[PCBSerialNumber] = "";
    mSession.params[BootloaderName] = std::string(20, 'x'); // too long for the buffer
    const int result =
            load(metadata(rule(condition(c.statement, c.operation, c.value), ""), files()));
    EXPECT_EQ(result, c.holds ? 1 : -7);
    EXPECT_EQ(mSession.count("RestartDevice"), c.holds ? 1 : 0);
}

// Version operators compare the integers formed by the digits of each text, as the FamilyName
// case's own comment shows: "1.2.3" reads as 123, so it is below 201, not below 123, and above
// "V1.2.2" read as 122. A value beyond int range or one without digits fails, while 2147483647
// still compares. Equality compares whole texts after one quote is dropped from each end, and any
// other operator, an unknown statement or an unreadable parameter fails.
INSTANTIATE_TEST_SUITE_P(
        , Condition,
        ::testing::Values(ConditionCase{"SwAppVersion", "&lt;", "2.0.1", true},
                          ConditionCase{"SwAppVersion", "&lt;", "1.2.3", false},
                          ConditionCase{"SwAppVersion", "&lt;=", "1.2.3", true},
                          ConditionCase{"SwAppVersion", "&gt;", "V1.2.2", true},
                          ConditionCase{"SwAppVersion", "&gt;=", "124", false},
                          ConditionCase{"FamilyName", "&lt;", "2.0.1", false}, // 1000 < 201
                          ConditionCase{"SwAppVersion", "&lt;", "12345678901", false},
                          ConditionCase{"SwAppVersion", "&lt;", "2147483647", true},
                          ConditionCase{"SwAppVersion", "&lt;", "no digits", false},
                          ConditionCase{"ModelName", "==", "FX-20", true},
                          ConditionCase{"ModelName", "==", "\"FX-20\"", true},
                          ConditionCase{"ModelName", "==", "FX-2", false},
                          ConditionCase{"ModelName", "=", "FX-20", false},
                          ConditionCase{"PCBSerialNumber", "==", "\"\"", false},
                          ConditionCase{"BootloaderName", "==", "xxxxxxxxxxxxxxxxxxxx", false},
                          ConditionCase{"LastServiceDate", "==", "1", false}, // not readable
                          ConditionCase{"NoSuchStatement", "==", "FX-20", false}));

// A kept condition lacking its text would fail (no parameter, no operation, no value): ignored,
// the rule holds.
TEST_F(Rules, ConditionLackingAChildIsIgnored) {
    // Each condition lacks a different child; none of them reads ModelName (parameter 2), and the
    // Update action still sends exactly one file.
    for (const std::string& partial :
         {std::string("<Condition><Operation>==</Operation><Value>x</Value></Condition>"),
          std::string("<Condition><Statement>ModelName</Statement><Value>x</Value></Condition>"),
          std::string("<Condition><Statement>ModelName</Statement><Operation>==</Operation>"
                      "</Condition>")}) {
        SCOPED_TRACE(partial);
        mSession.transfers.clear();
        mSession.calls.clear();
        EXPECT_EQ(load(metadata(rule(partial, update("app.bin")), files())), 1);
        EXPECT_EQ(mSession.count("GetDeviceParam 2"), 0);
        EXPECT_EQ(mSession.transfers.size(), 1u);
    }
}

TEST_F(Rules, ActionsOfARuleWithoutConditionsAreNotRead) {
    // Read, the broken action would refuse the document and the others would send files.
    const std::string actions = update("upd.bin") + update("app.bin") + "<Action/>";
    EXPECT_EQ(load(metadata("<Rule><Actions>" + actions + "</Actions></Rule>", files())), 1);
    EXPECT_EQ(engineCalls(), (Calls{"RestartDevice", "TryBootloaderFlooding"}));
    EXPECT_TRUE(mSession.transfers.empty());
}

TEST_F(Rules, RecoveryModeAppliesTheFirstRule) {
    // In recovery mode the first rule is applied without its condition being read, even though
    // "other" would not equal "FX-20", and later rules are left unmatched.
    mSession.recovery = 1;
    const std::string xml =
            metadata(rule(condition("ModelName", "==", "other"), update("upd.bin")) +
                             rule("", update("app.bin")),
                     files());
    EXPECT_EQ(load(xml), 1);
    EXPECT_EQ(mSession.count("GetDeviceParam 2"), 0);
    EXPECT_EQ(engineCalls(),
              (Calls{"RestartDevice", "TryBootloaderFlooding", "TransferFile 1", "ExecuteFile 1"}));
    EXPECT_EQ(mLayer.rules()[0]->matched, 1);
    EXPECT_EQ(mLayer.rules()[1]->matched, 0);
}

TEST_F(Rules, BootloaderNotCaughtInFiveAttempts) {
    // Six scripted failures, but only five restarts happen: the hook is tried five times before
    // the rule check gives -3, and no file is sent.
    mSession.floods = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(load(metadata(rule("", update("upd.bin") + update("app.bin")), files())), -3);
    EXPECT_EQ(mSession.count("RestartDevice"), 5);
    EXPECT_TRUE(mSession.transfers.empty());
}

TEST_F(Rules, AttemptsLastAcrossRulesAndTheEngineIsHookedOnce) {
    // The third flood succeeds, so the first rule's three tries hook the engine and the second
    // rule neither restarts nor floods again.
    mSession.floods = {-1, -1, 1};
    const std::string xml = metadata(
            rule("", update("app.bin")) + rule("", update("upd.bin") + update("cfg.bin")), files());
    EXPECT_EQ(load(xml), 1);
    // Hooked without an updater by the first rule: the second rule's updater is neither sent
    // nor started.
    EXPECT_EQ(engineCalls(), (Calls{"RestartDevice", "TryBootloaderFlooding", "RestartDevice",
                                    "TryBootloaderFlooding", "RestartDevice",
                                    "TryBootloaderFlooding", "TransferFile 2", "TransferFile 3"}));
}

TEST_F(Rules, MatchedRuleWithoutActionsOnlyRestarts) {
    // An empty Rule element has neither conditions nor actions, yet it counts as matched and
    // triggers the restart and hook.
    EXPECT_EQ(load(metadata("<Rule/>", files())), 1);
    EXPECT_EQ(engineCalls(), (Calls{"RestartDevice", "TryBootloaderFlooding"}));
}

TEST_F(Rules, FailedTransfersAndExecution) {
    const std::string xml =
            metadata(rule("", update("upd.bin") + update("app.bin") + update("cfg.bin")), files());
    // A failed execution of the updater gives -2 after that one transfer, so the application and
    // configuration are never sent.
    mSession.executeResult = -1;
    EXPECT_EQ(load(xml), -2);
    EXPECT_EQ(mSession.transfers.size(), 1u);

    // reset() clears the recorded calls and transfers along with the scripted results, so each
    // part of the test starts from default answers.
    mSession.reset();
    mSession.transferResults[1] = -1;
    // When the updater's transfer fails, the load returns -1 before the updater is started.
    EXPECT_EQ(load(xml), -1);
    EXPECT_EQ(mSession.count("ExecuteFile 1"), 0);

    // A failed file ends the rule after the files of its own action.
    mSession.reset();
    mSession.transferResults[2] = -1;
    EXPECT_EQ(load(xml), -1);
    EXPECT_EQ(mSession.count("TransferFile 3"), 0);
}

TEST_F(Rules, FirstUpdaterNamedIsTheOneStarted) {
    const std::string xml =
            metadata(rule("", update("second.bin") + update("upd.bin")),
                     packFile("upd.bin", "Updater") + packFile("second.bin", "Updater"));
    // The archive lists upd.bin first, but the first Update action names second.bin, and both
    // entries are declared as Updater.
    mPackage = buildPackage({{"upd.bin", kUpdater},
                             {"second.bin", pattern(200, 4)},
                             {"Metadata.xml", bytesOf(xml)}});
    EXPECT_EQ(mLayer.LoadPackageBuffer(mPackage.data(), static_cast<int>(mPackage.size())), 1);
    // The first Update action names the updater, whatever the archive's order; the other
    // updater is sent as a file, after the start.
    EXPECT_EQ(engineCalls(), (Calls{"RestartDevice", "TryBootloaderFlooding", "TransferFile 1",
                                    "ExecuteFile 1", "TransferFile 1"}));
    ASSERT_EQ(mSession.transfers.size(), 2u);
    EXPECT_EQ(mSession.transfers[0].data, pattern(200, 4));
    EXPECT_EQ(mSession.transfers[1].data, kUpdater);
}

TEST_F(Rules, EntriesOfOneNameAreAllSentWithTheirFileType) {
    // The quoted entry name in the action loses its quotes and matches both fw.bin entries. x.bin
    // and y.bin declare 110 and 10a, which FileTypes shows map to 255.
    const std::string xml = metadata(
            rule("", update("\"fw.bin\"")),
            packFile("fw.bin", "105") + packFile("x.bin", "110") + packFile("y.bin", "10a"));
    mPackage = buildPackage({{"fw.bin", pattern(10, 1)},
                             {"fw.bin", pattern(11, 2)},
                             {"x.bin", pattern(12, 3)},
                             {"y.bin", pattern(13, 4)},
                             {"Metadata.xml", bytesOf(xml)}});
    EXPECT_EQ(mLayer.LoadPackageBuffer(mPackage.data(), static_cast<int>(mPackage.size())), 1);
    ASSERT_EQ(mSession.transfers.size(), 2u);
    EXPECT_EQ(mSession.transfers[0].data, pattern(10, 1));
    EXPECT_EQ(mSession.transfers[1].data, pattern(11, 2));
    // PackFiles names the first entry of the name only.
    EXPECT_EQ(mSession.transfers[0].type, 105);
    // The same goes for the second fw.bin entry, since PackFiles matches only the first entry of a
    // name.
    EXPECT_EQ(mSession.transfers[1].type, 255);
    EXPECT_EQ(mLayer.files()[2]->GetUpdaterFileType(), 255);
    EXPECT_EQ(mLayer.files()[3]->GetUpdaterFileType(), 255);
    // 10 + 11 + 12 + 13 = 46: every payload entry is counted, including those no action sends.
    EXPECT_EQ(mLayer.GetUpdateSize(), 46);
}

TEST_F(Rules, FileTypes) {
    const struct {
        const char* text;
        int type;
    } kCases[] = {{"Bootloader", 0}, {"Updater", 1},   {"Application", 2},   {"Configuration", 3},
                  {"Launcher", 4},   {"Cpld", 5},      {"Motor", 6},         {"101", 101},
                  {"109", 109},      {"100", 255},     {"110", 255},         {"10a", 255},
                  {"0105", 105},     {"updater", 255}, {"99999999999", 255}, {"", 255}};
    for (const auto& c : kCases) {
        CUnzippedFiles file;
        file.FileType = c.text;
        EXPECT_EQ(file.GetUpdaterFileType(), c.type) << c.text;
    }
    EXPECT_EQ(CUnzippedFiles().GetUpdaterFileType(), 255);
}

TEST_F(Rules, ParametersLoseOneQuoteAtEachEnd) {
    // The second ConditionActionParams has no string and adds no parameter. A lone quote ends up
    // empty after trimming, and the empty PackFiles list passes validation.
    const std::string xml = metadata(
            rule("",
                 "<Action><ConditionAction>Update</ConditionAction>"
                 "<ConditionActionParams><string>\"\"a\"\"</string></ConditionActionParams>"
                 "<ConditionActionParams/>"
                 "<ConditionActionParams><string>\"</string></ConditionActionParams>"
                 "</Action>"),
            "");
    EXPECT_EQ(load(xml), 1);
    const auto& params = mLayer.rules()[0]->actions[0]->params;
    ASSERT_EQ(params.size(), 2u);
    EXPECT_STREQ(params[0].get(), "\"a\"");
    EXPECT_STREQ(params[1].get(), "");
}

// Each load replaces the rules and files of the one before. The second load keeps one rule and
// four files, Metadata.xml included, even though its rule did not match.
TEST_F(Rules, LoadsInARowAreIndependent) {
    EXPECT_EQ(load(metadata(rule("", update("app.bin")), files())), 1);
    EXPECT_EQ(mSession.transfers.size(), 1u);
    mSession.reset();
    // Set again because reset() also clears the scripted device parameters.
    mSession.params[SwAppVersion] = "1.2.3";
    EXPECT_EQ(
            load(metadata(rule(condition("SwAppVersion", "==", "9"), update("app.bin")), files())),
            -7);
    EXPECT_TRUE(mSession.transfers.empty());
    EXPECT_EQ(mLayer.rules().size(), 1u);
    EXPECT_EQ(mLayer.files().size(), 4u);

    // DeInitialize drops the parsed rules and files as well as the session.
    mLayer.DeInitialize();
    EXPECT_TRUE(mLayer.files().empty());
    EXPECT_TRUE(mLayer.rules().empty());
}

TEST_F(Rules, RunningVersionAndBinding) {
    char buffer[128] = {};
    // GetStatus needs a session bound by Initialize, but GetRunningFWVersion works without one: it
    // returns the length of the copied text (5 for "1.2.3"), and 0 in recovery mode or when Init
    // returns 0.
    EXPECT_EQ(mLayer.GetStatus(nullptr), -1) << "no session bound yet";
    EXPECT_EQ(mLayer.GetRunningFWVersion(buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "1.2.3");
    mSession.recovery = 1;
    EXPECT_EQ(mLayer.GetRunningFWVersion(buffer, sizeof(buffer)), 0);
    mSession.recovery = 0;
    mSession.initResult = 0;
    EXPECT_EQ(mLayer.GetRunningFWVersion(buffer, sizeof(buffer)), 0);

    mSession.calls.clear();
    EXPECT_EQ(mLayer.Initialize(), 1);
    // Setting callbacks reaches the engine only as a single Set_Sleep call.
    mLayer.SetCallbacks(nullptr, [](int) {});
    EXPECT_EQ(mSession.calls, Calls{"Set_Sleep"});
    CUpdateStatus status{};
    EXPECT_EQ(mLayer.GetStatus(&status), 1);
    mLayer.DeInitialize();
    EXPECT_EQ(mSession.count("DeInit"), 1);
    // A second DeInitialize finds no bound session and does not call DeInit again.
    mLayer.DeInitialize();
    EXPECT_EQ(mSession.count("DeInit"), 1) << "unbound";
    EXPECT_EQ(mLayer.GetStatus(&status), -1);
}

// Each statement names a device parameter, which the session reads from one engine property.
TEST(Statements, ReadTheEnginePropertyOfTheirParameter) {
    // Ties each statement text to its DeviceParams number and to the engine property the real
    // low-level session reads; the statement spellings are matched exactly as written here.
    const struct {
        const char* statement;
        int param;
        uint16_t property;
    } kRows[] = {
            {"FamilyName", 1, 150},         {"ModelName", 2, 151},
            {"SwAppVersion", 3, 152},       {"PCBSerialNumber", 4, 252},
            {"ModelSerialNumeber", 5, 250}, {"ManufacturingDeta", 6, 253},
            {"LastServiceDate", 7, 254},    {"BootloaderName", 8, 325},
            {"BootloaderVersion", 9, 326},  {"CompatibilityID", 10, 256},
    };
    // Unlike the Rules tests, this uses the real low-level session, wired to a FakeScanEngine
    // through EngineLink, which stays in scope for the whole loop.
    CLowUpdateInterface session;
    testing::internal::CaptureStdout(); // the link's reader-type line
    ASSERT_EQ(session.Init(), 1);
    // Discards the captured line; only keeping it out of the test output matters.
    testing::internal::GetCapturedStdout();
    cvtest::FakeScanEngine engine;
    engine.setPower(1);
    const EngineLink link(engine);
    for (const auto& row : kRows)
        engine.setProperty(row.property, bytesOf("p" + std::to_string(row.property)));
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.statement);
        const int param = fz::statementParam(row.statement);
        EXPECT_EQ(param, row.param);
        char out[20] = {};
        const int length =
                session.GetDeviceParam(static_cast<DeviceParams>(param), out, sizeof(out));
        // A non-positive length means the read failed, and it compares as an empty string.
        EXPECT_EQ(std::string(out, length > 0 ? length : 0), "p" + std::to_string(row.property));
    }
    // Statement lookup is case-sensitive, and an unknown name maps to 0.
    EXPECT_EQ(fz::statementParam("swappversion"), 0);
}

} // namespace
} // namespace fz::test
