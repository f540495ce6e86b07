#include "app/screens/sign_in/landing_page_layout.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/assets.h"
#include "app/components/layout_centered.h"
#include "app/components/spacing.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/auth_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/settings/language_picker.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

constexpr QSize kLogoBox(350, 100);
constexpr int kGapAboveContent = 30;
constexpr int kGapBelowContent = 80;

QLabel* logoLabel(QWidget* parent) {
    auto* logo = new QLabel(parent);
    logo->setObjectName(QStringLiteral("landingLogo"));
    logo->setFixedSize(kLogoBox);
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap pm = qv::assetPixmap(QStringLiteral("assets/quorvane_logo.png"));
    if (!pm.isNull()) {
        // Drawn at twice the size, so that it stays sharp on a high-density screen.
        QPixmap scaled = pm.scaled(kLogoBox * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(2);
        logo->setPixmap(scaled);
    }
    return logo;
}

} // namespace

LandingBackground::LandingBackground(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("landingBackground"));
}

void LandingBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QPixmap pm = qv::assetPixmap(QStringLiteral("assets/quorvane_background.jpg"));
    if (pm.isNull() || pm.width() == 0)
        return;
    const int h = pm.height() * width() / pm.width();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, height() - h, width(), h), pm);
}

LandingPageLayout::LandingPageLayout(AuthProvider& auth, QWidget* child, bool showFooter,
                                     QWidget* parent)
    : QWidget(parent), auth_(auth), child_(child) {
    setObjectName(QStringLiteral("landingPageLayout"));
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("landingColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(logoLabel(column), 0, Qt::AlignHCenter);
    auto* tagline = new QLabel(QStringLiteral("Become Pellatine"), column);
    tagline->setObjectName(QStringLiteral("landingTagline"));
    tagline->setTextFormat(Qt::PlainText);
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setFont(manrope(24, 700));
    qv::setTextColor(tagline, QColor(kNavy));
    layout->addWidget(tagline, 0, Qt::AlignHCenter);
    layout->addWidget(new Spacing(0, kGapAboveContent, column));
    layout->addWidget(child_, 0, Qt::AlignHCenter);
    layout->addWidget(new Spacing(0, kGapBelowContent, column));

    LayoutCenteredParams params;
    params.child = column;
    params.background = new LandingBackground;
    params.showFooter = showFooter;
    params.onChangeLanguage = [this] { showChangeLanguageDialog(this); };
    frame_ = new LayoutCentered(std::move(params), this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame_);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(auth_).watchLocale();
    refresh();
}

void LandingPageLayout::refresh() {
    const auto& version = auth_.currentVersion();
    frame_->setFooterText(
        t().common.version_version(version ? version->tag : QStringLiteral("...")));
    frame_->setChangeLanguageLabel(t().common.change_language());
}
