#pragma once
// The Pellatine Access page: keeps the node lists, the access route constraint and the options
// fresh, shows a fetch error in place of the column, and lays out the column alone or, in a
// window wider than 800 px, beside the map. The column and the map are built once; a change of
// width only shows or hides the map.

#include <optional>

#include <QPointer>
#include <QWidget>

class AppRouterProvider;
class GlobalProvider;
class Layout2Columns;
class PageRefreshProvider;
class PellatineAccessPanel;
class PellatineAccessMap;
class PellatineAccessProvider;

class PellatineAccessPage : public QWidget {
    Q_OBJECT
public:
    PellatineAccessPage(PellatineAccessProvider& access, GlobalProvider& global,
                        PageRefreshProvider& periods, AppRouterProvider& router,
                        QWidget* parent = nullptr);

    PellatineAccessPanel* column() const { return left_; }
    PellatineAccessMap* mapPanel() const { return map_; }
    bool showsMap() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void setErrorText(std::optional<QString> text);

    PellatineAccessProvider& access_;
    PellatineAccessPanel* left_;
    PellatineAccessMap* map_;
    Layout2Columns* columns_;
    QPointer<QWidget> watchedWindow_;
};
