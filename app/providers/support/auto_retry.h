#pragma once
// The auto-retry rule's requests, sent through the feature's own setter procedure.

#include <functional>

#include <qcoro/qcorotask.h>

#include "procedures/rules_mode.h"

using RetrySetter = std::function<QCoro::Task<>(AutoRetryParams, AutoRetrySettingType)>;
// {autoRetry false, killSwitch v} as killSwitchOnly.
QCoro::Task<> sendKillSwitch(RetrySetter send, bool killSwitch);
// Off: the kill switch goes off first ({false, false} killSwitchOnly); then {v, false}
// autoRetryOnly.
QCoro::Task<> sendAutoRetry(RetrySetter send, bool autoRetry);
