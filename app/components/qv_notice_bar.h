#pragma once
// The one notice bar of the main window: a message with at most one action, shown for a while at
// the bottom; a new notice replaces the one shown at once.

#include <chrono>
#include <functional>
#include <optional>

#include <QColor>
#include <QWidget>

#include "app/components/theme.h"
#include "runtime/scheduler.h"

class QLabel;
class QPushButton;

struct QVNotice {
    QString message;
    QString actionLabel;              // empty: no action
    std::function<void()> onAction;   // runs, then the bar hides
    std::optional<QColor> background; // the green and red bars of the log screens
    std::chrono::milliseconds duration = qv::theme::kNoticeDuration;
    bool floating = false; // inset from the window's edges, rounded
};

class QVNoticeBar : public QWidget {
    Q_OBJECT
public:
    // Lies at the bottom of `window` (and follows its size); the window owns the bar.
    explicit QVNoticeBar(QWidget* window);

    // The bar of the window that holds `w`, or nullptr.
    static QVNoticeBar* of(QWidget* w);

    void showNotice(QVNotice notice);
    void hideNotice();
    // New words for the notice shown now (another language); its time runs on unchanged.
    void setTexts(const QString& message, const QString& actionLabel);
    bool isShowing() const { return showing_; }
    QString message() const;
    QString actionLabel() const;
    // Null until the first notice.
    QPushButton* actionButton() const { return action_; }
    QColor background() const;

    static constexpr int kFloatingMargin = 16;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void place();

    QLabel* text_ = nullptr;
    QPushButton* action_ = nullptr;
    QVNotice notice_;
    bool showing_ = false;
    qv::Timer timer_;
};
