#include "app/screens/common/session_expired_view.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/token_validity_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/start_from_page.h"
#include "i18n/translations.h"

namespace {

constexpr QRgb kRedAccent = 0xFFFF5252;

QVButton* wideButton(QWidget* parent, std::function<void()> onPressed) {
    QVButtonParams p;
    p.width = 250;
    p.height = 44;
    p.onPressed = std::move(onPressed);
    return new QVButton(std::move(p), parent);
}

} // namespace

SessionExpiredView::SessionExpiredView(TokenValidityProvider& token, AppRouterProvider& router,
                                       StopRoutes stopRoutes, QWidget* parent)
    : QWidget(parent), token_(token), router_(router), stopRoutes_(std::move(stopRoutes)) {
    setObjectName(QStringLiteral("sessionExpiredView"));
    lock_ = new QVIcon(MaterialIcon::lock, 64, QColor(kRedAccent), this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("sessionExpiredText"));
    text_->setFont(qv::theme::manrope(16, 700));
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    login_ = wideButton(this, [this] { login(); });
    login_->setObjectName(QStringLiteral("loginButton"));
    stop_ = wideButton(this, [this] {
        qv::startFromPage(this, stopThenLogin(),
                          QStringLiteral("stop routes of an expired session"));
    });
    stop_->setObjectName(QStringLiteral("stopRoutesButton"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(lock_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    // The whole width, which the text centres itself: placed by alignment, a wrapped label gets
    // the height of its widest lines and loses the rest.
    column->addWidget(text_);
    column->addSpacing(20);
    column->addWidget(login_, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(stop_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watchLocale();
    refresh();
}

void SessionExpiredView::refresh() {
    text_->setText(t().anonymisation_platform.your_session_has_expired_please_log_in_again());
    login_->setLabel(t().landing_page.login());
    stop_->setLabel(t().anonymisation_platform.stop_routes());
}

void SessionExpiredView::login() {
    if (token_.isChanged())
        token_.setChanged(false);
    router_.navigateTo(AppRoute::signin, /*forced=*/true);
}

QCoro::Task<> SessionExpiredView::stopThenLogin() {
    const QPointer<SessionExpiredView> self(this);
    // A failed stop ends here: the session stays marked expired and the view stays.
    co_await stopRoutes_();
    if (self)
        self->login();
}
