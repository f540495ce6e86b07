#pragma once
// What navigation, the route events, the reboot and the page refresh need of a feature state
// holder, whichever feature it serves. Each feature holder implements it and is found here by its
// application mode, so that these callers do not depend on every holder's own header; the
// application, which sits above the holders, tells this table which holder serves each mode.

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/route.h"
#include "models/service_settings.h"

class FeatureHolder {
public:
    virtual ~FeatureHolder() = default;

    // Some route this holder started still awaits its first status.
    virtual bool isWaitingForRoute() const = 0;
    // A route-status event while the service runs this holder's mode; the route as stored, or
    // none when it was removed.
    virtual QCoro::Task<> onRouteStatusChanged(std::optional<QuorvaneRoute> route) = 0;
    // The reboot's reset: drops what belongs to the old link, waiting marks and fetch loops
    // included.
    virtual void resetForReboot() = 0;
    // Ends the holder's running fetch loops (sign-out); they would retry for the next user.
    virtual void cancelFetchLoops() = 0;
    // One fetch of the page's data (the page refresh when no period is set).
    virtual QCoro::Task<> refreshOnce() = 0;
};

namespace FeatureHolders {

// Gives the holder; with create false only when it exists already.
using Obtain = std::function<FeatureHolder*(bool create)>;

// The holder that serves a mode unless another is registered (the application installs these).
void installBuiltIn(ApplicationMode mode, Obtain obtain);
// Installs (or with nullptr removes) the holder of a mode in place of its built-in one. The
// Pellatine Access holder is always the built-in one.
void registerHolder(ApplicationMode mode, Obtain obtain);
// The holder of the mode: the registered one, else the built-in one (without create, only when
// it exists already); none before the application has installed the built-in ones.
FeatureHolder* find(ApplicationMode mode, bool create);

} // namespace FeatureHolders
