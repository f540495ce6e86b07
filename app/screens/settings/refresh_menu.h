#pragma once
// The row of the settings that chooses how often the feature pages fetch again. The label in
// force lives in PageRefreshProvider; the service keeps it between runs and gives it back when
// the row is first shown.

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class PageRefreshProvider;
class QLabel;
class QVDropdown;

class RefreshMenu : public QWidget {
    Q_OBJECT
public:
    explicit RefreshMenu(PageRefreshProvider& pageRefresh, QWidget* parent = nullptr);

    // The menu's labels, in order.
    static const QStringList& periodLabels();
    QVDropdown* dropdown() const { return box_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void choose(const QString& label);
    QCoro::Task<> loadSavedRefreshPeriod();

    PageRefreshProvider& pageRefresh_;
    QLabel* label_;
    QVDropdown* box_;
    bool loadStarted_ = false;
};
