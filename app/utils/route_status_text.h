#pragma once
// The status words and connect-button labels of a route, in the current language.

#include <QString>

#include "models/user_route_status.h"

// The status word of a route, in the current language.
QString getCurrentStatusText(UserRouteStatus status);
// The label of a connect button; "Waiting..." while a start awaits its first status.
QString getButtonLabel(UserRouteStatus status, bool waiting);
