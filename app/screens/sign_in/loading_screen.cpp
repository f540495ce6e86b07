/*
 * Switches between a spinner and an error card according to whether GlobalProvider holds an error
 * text. The card's hidden flag is the one record of which is showing, and both face() and
 * errorText() read it. Changes of the provider or the locale run refresh(), which sets that flag
 * and rebuilds the message.
 */
#include "app/screens/sign_in/loading_screen.h"

#include <QVBoxLayout>

#include "app/components/qv_card.h"
#include "app/components/qv_error_text.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/sign_in/landing_page_layout.h"
#include "i18n/translations.h"

namespace {
// With the padding on both sides the text gets at most 445 - 60 = 385 by 338 - 60 = 278.
constexpr int kCardWidth = 445;
constexpr int kCardHeight = 338;
constexpr int kCardPadding = 30;
} // namespace

LoadingScreen::LoadingScreen(GlobalProvider& global, AuthProvider& auth, QWidget* parent,
                             LandingPageLayout* frame)
    : QWidget(parent), global_(global), spinner_(new QVLoadingIcon(36, QColor(qv::theme::kNavy))),
      error_(new QVErrorText) {
    setObjectName(QStringLiteral("loadingScreen"));
    spinner_->setObjectName(QStringLiteral("loadingSpinner"));
    error_->setObjectName(QStringLiteral("loadingErrorText"));
    error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* inside = new QWidget;
    auto* padded = new QVBoxLayout(inside);
    padded->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    padded->addWidget(error_);
    // Takes up the spare height, so a short message stays at the top of the card.
    padded->addStretch(1);
    card_ = new QVCard(inside, kCardWidth, kCardHeight);
    card_->setObjectName(QStringLiteral("errorCard"));

    auto* faces = new QWidget;
    auto* column = new QVBoxLayout(faces);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addWidget(card_, 0, Qt::AlignHCenter);
    // The given frame is either adopted or deleted here; only frame_ is valid afterwards.
    frame_ = LandingPageLayout::reuseOrMake(frame, auth, faces, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame_);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(global_).watchLocale();
    refresh();
}

QWidget* LoadingScreen::face() const {
    return card_->isHidden() ? static_cast<QWidget*>(spinner_) : card_;
}

QString LoadingScreen::errorText() const {
    return card_->isHidden() ? QString() : error_->text();
}

LandingPageLayout* LoadingScreen::releaseFrame() {
    // Sets frame_ to null and unparents the frame, so it survives this screen's deletion. A second
    // call returns null.
    return LandingPageLayout::release(frame_);
}

void LoadingScreen::refresh() {
    const std::optional<QString>& text = global_.errorText();
    // Presence decides, not content: an error that is an empty string still brings up the card.
    qv::setShown(spinner_, !text);
    qv::setShown(card_, text.has_value());
    // Emptied when there is no error, so an old message does not linger in the hidden label.
    error_->setErrorText(text ? t().error.error_message(*text) : QString());
}
