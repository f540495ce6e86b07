#pragma once
// The one shape of a link opener: the desktop's hand-off that the UI installs into the core, and
// the core's link handler that the client opens its sign-up page with.

#include <functional>

#include <QUrl>

// Hands the address on; false when nothing took it. Must not block.
using LinkOpener = std::function<bool(const QUrl&)>;
