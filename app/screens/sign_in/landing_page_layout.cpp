#include "app/screens/sign_in/landing_page_layout.h"

#include <QImage>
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
#include "runtime/freed_memory.h"
#include "runtime/logger.h"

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

// The picture takes megabytes once decoded: it is kept while a landing page holds it, not for the
// program's life. The next page is built before the last one goes, so it is decoded once.
std::shared_ptr<const QPixmap> landingPicture() {
    static std::weak_ptr<const QPixmap> held;
    if (std::shared_ptr<const QPixmap> shared = held.lock())
        return shared;
    // Through an image: a pixmap loaded by name would stay in Qt's pixmap cache.
    QPixmap picture =
        QPixmap::fromImage(QImage(QStringLiteral(":/assets/quorvane_background.jpg")));
    if (picture.isNull())
        logger().warning(QStringLiteral("Missing image asset: assets/quorvane_background.jpg"));
    // Its megabytes go back to the system with it.
    std::shared_ptr<const QPixmap> shared(new QPixmap(std::move(picture)), [](const QPixmap* gone) {
        delete gone;
        qv::returnFreedMemory();
    });
    held = shared;
    return shared;
}

} // namespace

LandingBackground::LandingBackground(QWidget* parent)
    : QWidget(parent), picture_(landingPicture()) {
    setObjectName(QStringLiteral("landingBackground"));
}

void LandingBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QPixmap& pm = *picture_;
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
