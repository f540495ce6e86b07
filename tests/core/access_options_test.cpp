// The access options when the service refuses to store them: the holder keeps what is in force.
#include <gtest/gtest.h>

#include "tests/support/feature_fixture.h"

namespace {

using AccessOptions = qvtest::FeatureTest<PellatineAccessProvider>;

struct RefusalRow {
    const char* name;
    bool autoRetry; // in force before
    bool killSwitch;
    bool setAutoRetry; // else the kill switch
    bool value;
    const char* refused; // the settingType the service refuses
};

TEST_F(AccessOptions, RefusedOptionsFallBackToWhatIsInForce) {
    const RefusalRow rows[] = {
        {"kill switch on", true, false, false, true, "killSwitchOnly"},
        {"kill switch off", true, true, false, false, "killSwitchOnly"},
        {"auto retry on", false, false, true, true, "autoRetryOnly"},
        {"auto retry off, first request", true, true, true, false, "killSwitchOnly"},
        // The kill switch went off at the service before the second request was refused.
        {"auto retry off, second request", true, true, true, false, "autoRetryOnly"},
    };
    for (const RefusalRow& r : rows) {
        SCOPED_TRACE(r.name);
        engine->state().pelAccessRetry =
            Json{{"autoRetry", r.autoRetry}, {"killSwitch", r.killSwitch}};
        ASSERT_TRUE(run(access().fetchData()).ok());
        const std::string refused = r.refused;
        engine->overrideHandler(
            "set_pel_access_auto_retry", [refused](qv::sim::SimEngine& e, const Json& d) {
                if (d.value("settingType", "") == refused)
                    return qv::sim::SimReply::sdk(qv::sim::sdk_code::internal_error, "refused");
                Json& stored = e.state().pelAccessRetry;
                const Json& params = d["autoRetryParams"];
                if (d["settingType"] == "autoRetryOnly")
                    stored["autoRetry"] = params["autoRetry"];
                else
                    stored["killSwitch"] = params["killSwitch"];
                return qv::sim::SimReply::ok();
            });
        qvtest::ChangeCount changes(&access());
        const auto out =
            run(r.setAutoRetry ? access().setAutoRetry(r.value) : access().setKillSwitch(r.value));
        EXPECT_FALSE(out.ok()); // the page shows the failure
        EXPECT_GE(changes.count(), 1);
        EXPECT_EQ(access().autoRetry(), engine->state().pelAccessRetry["autoRetry"].get<bool>());
        EXPECT_EQ(access().killSwitch(), engine->state().pelAccessRetry["killSwitch"].get<bool>());
    }
}

// A read of the options answered after the user ticked a box must not put the old value back.
TEST_F(AccessOptions, ABoxTickedWhileTheOptionsAreReadKeepsTheChoice) {
    struct Row {
        const char* name;
        bool readAtReboot; // else the page's first fetch
        bool killSwitch;   // the box ticked; else auto retry
    };
    const Row rows[] = {{"auto retry during the first fetch", false, false},
                        {"kill switch during the read at a reboot", true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        engine->state().pelAccessRetry = Json{{"autoRetry", r.killSwitch}, {"killSwitch", false}};
        ASSERT_TRUE(run(access().fetchData()).ok());
        const int readsBefore = count(QStringLiteral("get_pel_access_auto_retry"));
        engine->hold(QStringLiteral("get_pel_access_auto_retry"));
        const auto read =
            qvtest::startTask(r.readAtReboot ? access().clearReadyState() : access().fetchData());
        ASSERT_TRUE(qvtest::pumpUntil(
            [&] { return count(QStringLiteral("get_pel_access_auto_retry")) > readsBefore; }));
        ASSERT_TRUE(
            run(r.killSwitch ? access().setKillSwitch(true) : access().setAutoRetry(true)).ok());
        engine->release(QStringLiteral("get_pel_access_auto_retry"));
        ASSERT_TRUE(qvtest::pumpUntil([&] { return read->done; }));
        EXPECT_TRUE(read->ok());
        const bool shown = r.killSwitch ? access().killSwitch() : access().autoRetry();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(
            engine->state().pelAccessRetry[r.killSwitch ? "killSwitch" : "autoRetry"].get<bool>());
    }
}

// The page's ready state is cleared when it is opened: the node customisation folds away, but
// one the user opens before the options' read is answered stays open.
TEST_F(AccessOptions, ClearingTheReadyStateFoldsOnlyWhatWasOpenBefore) {
    struct Row {
        const char* name;
        bool openBefore;
        bool openWhileRead;
        bool shown;
    };
    const Row rows[] = {{"open before", true, false, false},
                        {"opened while the options are read", false, true, true},
                        {"open before, toggled while read", true, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(run(access().fetchData()).ok());
        if (access().showCustomNodes() != r.openBefore)
            access().toggleCustomNodes();
        const int readsBefore = count(QStringLiteral("get_pel_access_auto_retry"));
        engine->hold(QStringLiteral("get_pel_access_auto_retry"));
        const auto clear = qvtest::startTask(access().clearReadyState());
        ASSERT_TRUE(qvtest::pumpUntil(
            [&] { return count(QStringLiteral("get_pel_access_auto_retry")) > readsBefore; }));
        if (r.openWhileRead)
            access().toggleCustomNodes();
        qvtest::ChangeCount changes(&access());
        engine->release(QStringLiteral("get_pel_access_auto_retry"));
        ASSERT_TRUE(qvtest::pumpUntil([&] { return clear->done; }));
        EXPECT_TRUE(clear->ok());
        EXPECT_GE(changes.count(), 1);
        EXPECT_EQ(access().showCustomNodes(), r.shown);
    }
}

} // namespace
