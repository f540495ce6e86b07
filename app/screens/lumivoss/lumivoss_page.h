#pragma once
// The gateway page: loads the stored gateway settings once, keeps the data sources and node lists
// fresh at the chosen refresh period, and shows the gateway column alone, whatever the width.

#include <QWidget>

class AppRouterProvider;
class GlobalProvider;
class LumivossPanel;
class LumivossProvider;
class PageRefreshProvider;
class PellatineAccessProvider;

class LumivossPage : public QWidget {
    Q_OBJECT
public:
    LumivossPage(LumivossProvider& lumivoss, PellatineAccessProvider& access,
                 GlobalProvider& global, PageRefreshProvider& periods, AppRouterProvider& router,
                 QWidget* parent = nullptr);

    LumivossPanel* column() const { return left_; }

private:
    LumivossPanel* left_;
};
