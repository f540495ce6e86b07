#include "app/screens/sign_in/auth_screen.h"

#include <QVBoxLayout>

#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/auth_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/sign_in/auth_card.h"
#include "app/screens/sign_in/landing_page_layout.h"
#include "app/screens/sign_in/need_to_upgrade_card.h"

AuthScreen::AuthScreen(AuthProvider& auth, GlobalProvider& global, AppRouterProvider& router,
                       QWidget* parent)
    : QWidget(parent), auth_(auth), spinner_(new QVLoadingIcon(36, QColor(qv::theme::kNavy))),
      upgrade_(new NeedToUpgradeCard(auth, global, router)), card_(new AuthCard(auth, router)) {
    setObjectName(QStringLiteral("authScreen"));
    spinner_->setObjectName(QStringLiteral("authSpinner"));
    // One part shows at a time; the hidden ones take no room, so the column fits the one shown.
    auto* faces = new QWidget;
    auto* column = new QVBoxLayout(faces);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addWidget(upgrade_, 0, Qt::AlignHCenter);
    column->addWidget(card_, 0, Qt::AlignHCenter);
    frame_ = new LandingPageLayout(auth, faces, /*showFooter=*/true, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame_);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(auth_);
    refresh();
}

QWidget* AuthScreen::face() const {
    for (QWidget* w : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(upgrade_),
                       static_cast<QWidget*>(card_)})
        if (!w->isHidden())
            return w;
    return nullptr;
}

void AuthScreen::refresh() {
    const AuthStatus status = auth_.status();
    const bool upgrade = status == AuthStatus::mustUpgrade || status == AuthStatus::ignoreUpgrade;
    const bool signIn = status == AuthStatus::loggedOut || status == AuthStatus::loggedIn;
    qv::setShown(spinner_, !upgrade && !signIn);
    qv::setShown(upgrade_, upgrade);
    qv::setShown(card_, signIn);
}
