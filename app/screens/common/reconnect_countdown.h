#pragma once
// The connect button of a feature column: an ordinary button, or, while the route waits to
// reconnect, the countdown button that counts the seconds to the service's next attempt. The
// countdown is made when a reconnect state begins and kept through the three of them; a redraw
// only asks its label, style and disabled state again, so the count and its asking go on.

#include <functional>
#include <optional>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/components/qv_button.h"
#include "models/user_route_status.h"

class GlobalProvider;
class QVCountdownButton;

namespace qv {

// "Retrying in 12s".
QString retryingInSecondsLabel(int seconds);
// The seconds to the next attempt of the privacy route; none when there is no such route or the
// service cannot say.
QCoro::Task<std::optional<int>> privacyRouteRetrySeconds(GlobalProvider& global);

struct ConnectButtonParams {
    // The ordinary button's label, style and disabled rule, asked at every refresh; the countdown
    // shows the label as its ready label.
    std::function<QString()> label;
    std::function<QVButtonType()> type;
    std::function<bool()> disabled;
    std::function<void()> onPressed;
    // Where the countdown's seconds come from.
    std::function<QCoro::Task<std::optional<int>>()> seconds;
    // What a row's button acts on (its rule): the countdown says it after its count on the bus,
    // as the row's other buttons do. Absent: the count alone.
    std::function<QString()> target;
    // objectName of the ordinary button; the countdown's adds "Countdown".
    QString name = QStringLiteral("connectButton");
    // Sizes of the two buttons (a table row's are fixed, a column's fill its width).
    qreal width = kFill;
    qreal countdownWidth = kFill;
    qreal height = 44;
    // Merged over the ordinary button's own text style.
    theme::TextStyle textStyle;
};

class ReconnectCountdown : public QWidget {
    Q_OBJECT
public:
    explicit ReconnectCountdown(ConnectButtonParams params, QWidget* parent = nullptr);

    // The route's status decides which of the two buttons shows.
    void refresh(UserRouteStatus status);

    QVButton* button() const { return button_; }
    // Only while the route waits to reconnect.
    QVCountdownButton* countdown() const { return countdown_; }

    static bool isReconnecting(UserRouteStatus status);

private:
    ConnectButtonParams params_;
    QVButton* button_;
    QVCountdownButton* countdown_ = nullptr;
};

} // namespace qv
