/*
 * Shows the running and the latest version with a download button, and offers a skip button when
 * the status allows it. Skipping moves the shared AuthProvider on to loggedOut or loggedIn,
 * depending on whether a token is held; downloading leaves the status as it is. The card watches
 * that same provider, so a status change made here also comes back as a refresh().
 */
#include "app/screens/sign_in/need_to_upgrade_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_card.h"
#include "app/components/spacing.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/link_handler.h"
#include "i18n/translations.h"
#include "runtime/async.h"

namespace {

constexpr int kCardWidth = 445;
constexpr int kCardHeight = 338;
constexpr int kPadding = 30;

// Makes a button without a label; refresh() sets the wording so that it follows the locale.
QVButton* makeButton(const char* name, std::function<void()> onPress) {
    QVButtonParams p;
    p.width = qv::kFill;
    p.height = 44;
    p.type = QVButtonType::primary;
    p.onPressed = std::move(onPress);
    auto* button = new QVButton(std::move(p));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Either version can be absent. With a current tag of "1.2.0" and no latest version, the message
// gets "1.2.0" and "unknown".
QString tagOf(const std::optional<QuorvaneVersion>& version) {
    return version ? version->tag : QStringLiteral("unknown");
}

} // namespace

// The button callbacks capture this while the members are still being initialised, which works
// because they use the members only when pressed.
NeedToUpgradeCard::NeedToUpgradeCard(AuthProvider& auth, GlobalProvider& global,
                                     AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), auth_(auth), global_(global), router_(router),
      title_(qv::styledLabel(qv::theme::manropeStyle(16, 700), nullptr, qv::Wrap::words,
                             Qt::AlignCenter)),
      message_(
          qv::styledLabel(qv::theme::manropeStyle(14), nullptr, qv::Wrap::words, Qt::AlignCenter)),
      download_(makeButton("downloadButton", [this] { download(); })),
      skip_(makeButton("skipButton", [this] { skip(); })) {
    setObjectName(QStringLiteral("needToUpgradeCard"));
    title_->setObjectName(QStringLiteral("upgradeTitle"));
    message_->setObjectName(QStringLiteral("upgradeMessage"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height equally, which keeps the block
    // centred whether or not the skip button is shown.
    column->addStretch(1);
    column->addWidget(title_);
    column->addWidget(new Spacing(0, 30));
    column->addWidget(message_);
    column->addWidget(new Spacing(0, 20));
    column->addWidget(download_);
    column->addWidget(new Spacing(0, 20));
    column->addWidget(skip_);
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new QVCard(content, kCardWidth, kCardHeight), 0, Qt::AlignCenter);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(auth_).watchLocale();
    refresh();
}

void NeedToUpgradeCard::refresh() {
    const auto& lp = t().landing_page;
    title_->setText(lp.new_version_available());
    message_->setText(lp.you_are_using_quorvane_zebn_version_currentversion_but(
        {.currentVersion = tagOf(auth_.currentVersion()),
         .latestVersion = tagOf(auth_.latestVersion())}));
    download_->setLabel(lp.go_to_download());
    skip_->setLabel(t().common.skip_for_now());
    // Under mustUpgrade the button is hidden, leaving the download as the card's one action.
    qv::setShown(skip_, auth_.status() == AuthStatus::ignoreUpgrade);
}

void NeedToUpgradeCard::download() {
    const auto& latest = auth_.latestVersion();
    // An empty address is refused by the link handler with its own notice.
    qv::spawn(LinkHandler::openWithFeedback(this, latest ? latest->url : QString()),
              QStringLiteral("opening the download page"));
}

// Leaves the upgrade notice by setting the status that would have applied without it.
void NeedToUpgradeCard::skip() {
    // The status change may replace this card, so nothing of it is used afterwards.
    AuthProvider& auth = auth_;
    // Copied to locals up front, because reading a member after setStatus() would go through this.
    GlobalProvider& global = global_;
    AppRouterProvider& router = router_;
    // Without a token there is no session to resume, so the status becomes loggedOut and no route
    // is opened.
    if (!auth.hasToken()) {
        auth.setStatus(AuthStatus::loggedOut);
        return;
    }
    auth.setStatus(AuthStatus::loggedIn);
    // Asked after the status change, so a route opened in response to it counts. An active route
    // is left alone; the default one is opened only when there is none.
    if (!global.isAnyRouteActive())
        router.navigateTo(AppRoute::pellatineAccess);
}
