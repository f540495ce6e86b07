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

} // namespace
