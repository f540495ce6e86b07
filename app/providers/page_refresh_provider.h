#pragma once
// The refresh period of the feature pages: the label chosen in the settings and its period.

#include <chrono>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class PageRefreshProvider : public QObject {
    Q_OBJECT
public:
    const QString& selectedRefreshPeriod() const { return selectedRefreshPeriod_; }
    // Zero: no periodic refresh.
    std::chrono::milliseconds refreshPeriod() const { return refreshPeriod_; }

    void updateSelectedRefreshPeriod(QString label);
    // The label the service kept from an earlier choice.
    QCoro::Task<QString> getSavedRefreshPeriod();
    // The user's choice: in force at once, then kept by the service.
    QCoro::Task<> chooseRefreshPeriod(QString label);
    // One fetch of the current page's data; a failure is only logged.
    QCoro::Task<> handleDurationZeroCase();

    // "Off" 0, "Auto" 30 s, "<n>s" seconds, "<n>m" minutes, anything else 0. A label read from
    // the service may be any text: a negative period is none, and a huge one stays within what a
    // timer can hold.
    static std::chrono::milliseconds periodOf(const QString& label);
    static constexpr std::chrono::milliseconds MAX_PERIOD{2147483647};

signals:
    void changed();

private:
    QString selectedRefreshPeriod_ = QStringLiteral("Auto");
    std::chrono::milliseconds refreshPeriod_{30000};
};
