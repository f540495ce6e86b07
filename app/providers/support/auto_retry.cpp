/*
 * Turns one switch change into setter calls, each tagged with the setting it is meant for.
 */
#include "app/providers/support/auto_retry.h"

QCoro::Task<> sendKillSwitch(RetrySetter send, bool killSwitch) {
    co_await send(AutoRetryParams{false, killSwitch}, AutoRetrySettingType::killSwitchOnly);
}

QCoro::Task<> sendAutoRetry(RetrySetter send, bool autoRetry) {
    // Switching on skips this step and sends only {true, false}.
    if (!autoRetry)
        co_await send(AutoRetryParams{false, false}, AutoRetrySettingType::killSwitchOnly);
    co_await send(AutoRetryParams{autoRetry, false}, AutoRetrySettingType::autoRetryOnly);
}
