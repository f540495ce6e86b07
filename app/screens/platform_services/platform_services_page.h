#pragma once
// The Anonymisation Platform Services page: loads the stored service settings once when first
// shown, keeps the services data fresh by the chosen period, and shows a failed read as the
// panel's error text until that read succeeds.

#include <QWidget>

#include "app/screens/common/page_refresh.h"

class PlatformServicesPanel;
class PlatformServicesProvider;
class AppRouterProvider;
class GlobalProvider;
class PageRefreshProvider;
class PellatineAccessProvider;
class TokenValidityProvider;

class PlatformServicesPage : public QWidget {
    Q_OBJECT
public:
    PlatformServicesPage(PlatformServicesProvider& services, GlobalProvider& global,
                         PellatineAccessProvider& access, TokenValidityProvider& token,
                         PageRefreshProvider& periods, AppRouterProvider& router,
                         QWidget* parent = nullptr);

    PlatformServicesPanel* panel() const { return left_; }

private:
    void loadStored();
    void showFailedReads(bool anyFailed);

    PlatformServicesProvider& services_;
    PlatformServicesPanel* left_;
    qv::FailedReads failedReads_;
    bool storedPending_ = false;
    // The first fetch of a showing and every fetch after a change of the period show the
    // loading view; the ticks of the first period keep the table on screen.
    bool showLoadingNext_ = true;
    bool periodChanged_ = false;
};
