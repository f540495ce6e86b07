#pragma once
// The Anonymisation Platform Access page: reads the stored rules once when first shown, keeps the
// data sources, node lists and options fresh by the chosen period, and shows a failed read as
// the panel's error text until that read succeeds.

#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/screens/common/page_refresh.h"

class PlatformAccessPanel;
class PlatformAccessProvider;
class AppRouterProvider;
class GlobalProvider;
class PageRefreshProvider;
class PellatineAccessProvider;
class TokenValidityProvider;

class PlatformAccessPage : public QWidget {
    Q_OBJECT
public:
    PlatformAccessPage(PlatformAccessProvider& platform, GlobalProvider& global,
                       PellatineAccessProvider& access, TokenValidityProvider& token,
                       PageRefreshProvider& periods, AppRouterProvider& router,
                       QWidget* parent = nullptr);

    PlatformAccessPanel* panel() const { return left_; }

private:
    void showFailedReads(bool anyFailed);
    void fetchRules();
    static QCoro::Task<> readRules(QPointer<PlatformAccessPage> page,
                                   QPointer<PlatformAccessProvider> holder);

    PlatformAccessProvider& platform_;
    PlatformAccessPanel* left_;
    qv::FailedReads failedReads_;
    bool rulesPending_ = false;
};
