#pragma once
// The one shape of a link opener: the desktop's hand-off that the UI installs into the core, and
// the core's link handler that the client opens its sign-up page with.

#include <functional>

#include <QUrl>

#include <qcoro/qcorotask.h>

// Hands the address on; completes with false when nothing took it. Never blocks the loop.
using LinkOpener = std::function<QCoro::Task<bool>(QUrl)>;
