/*
 * Maps the status held by AuthProvider to one of three widgets stacked in a single column inside
 * the landing frame. A watcher on the provider calls refresh(), which shows one widget and hides
 * the others; face() reads the answer back from their hidden flags, so no separate state can drift
 * from the screen. The frame arrives from the screen before through the constructor and leaves
 * through releaseFrame().
 */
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
                       QWidget* parent, LandingPageLayout* frame)
    : QWidget(parent), auth_(auth), global_(global), router_(router),
      spinner_(new QVLoadingIcon(36, QColor(qv::theme::kNavy))), upgrade_(nullptr),
      card_(new AuthCard(auth, router)) {
    setObjectName(QStringLiteral("authScreen"));
    spinner_->setObjectName(QStringLiteral("authSpinner"));
    // One part shows at a time; the hidden ones take no room, so the column fits the one shown.
    faces_ = new QWidget;
    column_ = new QVBoxLayout(faces_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(spinner_, 0, Qt::AlignHCenter);
    column_->addWidget(card_, 0, Qt::AlignHCenter);
    // A frame that does not fit is deleted in here, so the frame argument must not be used after
    // this line.
    frame_ = LandingPageLayout::reuseOrMake(frame, auth, faces_, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame_);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(auth_);
    refresh();
}

QWidget* AuthScreen::face() const {
    // isHidden() reads the widget's own flag, so the answer holds even before this screen is
    // shown. The upgrade notice may still be null.
    for (QWidget* w : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(upgrade_),
                       static_cast<QWidget*>(card_)})
        if (w && !w->isHidden())
            return w;
    return nullptr;
}

LandingPageLayout* AuthScreen::releaseFrame() {
    return LandingPageLayout::release(frame_);
}

void AuthScreen::showUpgrade(bool show) {
    if (!show && !upgrade_)
        return;
    if (!upgrade_) {
        // Made when first due: most starts never show it.
        upgrade_ = new NeedToUpgradeCard(auth_, global_, router_);
        // The spinner sits at 0 and the card at 1, so inserting at 1 pushes the card to 2.
        column_->insertWidget(1, upgrade_, 0, Qt::AlignHCenter);
        // Between the spinner and the card, as it would have been made.
        upgrade_->stackUnder(card_);
    }
    qv::setShown(upgrade_, show);
}

void AuthScreen::refresh() {
    const AuthStatus status = auth_.status();
    const bool upgrade = status == AuthStatus::mustUpgrade || status == AuthStatus::ignoreUpgrade;
    const bool signIn = status == AuthStatus::loggedOut || status == AuthStatus::loggedIn;
    // The spinner takes the remainder: a status in neither group above shows it.
    qv::setShown(spinner_, !upgrade && !signIn);
    showUpgrade(upgrade);
    qv::setShown(card_, signIn);
}
