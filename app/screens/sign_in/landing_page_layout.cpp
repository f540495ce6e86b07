#include "app/screens/sign_in/landing_page_layout.h"

#include <future>
#include <utility>

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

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
#include "runtime/off_core.h"

using namespace qv::theme;

namespace {

constexpr QSize kLogoBox(350, 100);
constexpr int kGapAboveContent = 30;
constexpr int kGapBelowContent = 80;

const QString kLogoPath = QStringLiteral("assets/quorvane_logo.png");
// Drawn from twice its size, so that it stays sharp on a high-density screen.
constexpr qreal kLogoPixelRatio = 2;

QPixmap logoPixmap() {
    QPixmap pm = qv::assetPixmap(kLogoPath, kLogoPixelRatio);
    const QSize fitted = pm.size().scaled(kLogoBox * kLogoPixelRatio, Qt::KeepAspectRatio);
    if (!pm.isNull() && pm.size() != fitted) {
        // Scaled as an image: a pixmap's pixel ratio set after scaling copies its pixels.
        QImage scaled =
            pm.toImage().scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(kLogoPixelRatio);
        pm = QPixmap::fromImage(std::move(scaled));
    }
    return pm;
}

// Given its pixels when first shown: the window is built while they are still being decoded.
class LandingLogo : public QLabel {
public:
    explicit LandingLogo(QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("landingLogo"));
        setFixedSize(kLogoBox);
        setAlignment(Qt::AlignCenter);
        qv::askForAsset(kLogoPath, kLogoPixelRatio);
    }

protected:
    void showEvent(QShowEvent* event) override {
        if (!std::exchange(asked_, true))
            if (const QPixmap pm = logoPixmap(); !pm.isNull())
                setPixmap(pm);
        QLabel::showEvent(event);
    }

private:
    bool asked_ = false;
};

const QString kPicturePath = QStringLiteral(":/assets/quorvane_background.jpg");

// The stored picture's size, from its header; empty when it is missing.
QSize storedPictureSize() {
    static const QSize size = [] {
        const QSize s = qv::assetImageSize(kPicturePath);
        if (!s.isValid() || s.isEmpty())
            logger().warning(QStringLiteral("Missing image asset: assets/quorvane_background.jpg"));
        return s;
    }();
    return size;
}

// The picture takes megabytes once decoded at its stored size, so it is decoded at the size it is
// drawn at (a JPEG decodes fewer pixels for a smaller picture), and kept while a landing page
// holds it, not for the program's life.
std::weak_ptr<const QPixmap>& heldPicture() {
    static std::weak_ptr<const QPixmap> held;
    return held;
}

// The size in device pixels that the picture is drawn at across a width, at a pixel ratio.
QSize pictureDeviceSize(QSize stored, int width, qreal dpr) {
    const int h = stored.height() * width / stored.width();
    const QSize device(qCeil(width * dpr), qCeil(h * dpr));
    // Never more than the stored picture has.
    return device.width() >= stored.width() ? stored : device;
}

// The picture being decoded ahead, for the first page's first paint.
std::shared_future<QImage>& pictureAhead() {
    static std::shared_future<QImage> image;
    return image;
}

std::shared_ptr<const QPixmap> landingPicture(QSize deviceSize) {
    if (std::shared_ptr<const QPixmap> shared = heldPicture().lock();
        shared && shared->size() == deviceSize)
        return shared;
    QImage image;
    if (pictureAhead().valid()) {
        image = pictureAhead().get();
        pictureAhead() = {};
    }
    if (image.size() != deviceSize)
        image = qv::readAssetImage(kPicturePath,
                                   deviceSize == storedPictureSize() ? QSize() : deviceSize);
    // Through a reader: a pixmap loaded by name would stay in Qt's pixmap cache.
    QPixmap picture = QPixmap::fromImage(std::move(image));
    // Its megabytes go back to the system with it.
    std::shared_ptr<const QPixmap> shared(new QPixmap(std::move(picture)), [](const QPixmap* gone) {
        delete gone;
        qv::returnFreedMemory();
    });
    heldPicture() = shared;
    return shared;
}

} // namespace

LandingBackground::LandingBackground(QWidget* parent)
    : QWidget(parent), picture_(heldPicture().lock()) {
    // The picture of the page before, while it lasts: the next page is built before the last one
    // goes, so the same picture is not decoded twice.
    setObjectName(QStringLiteral("landingBackground"));
}

void LandingBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QSize stored = storedPictureSize();
    if (stored.isEmpty() || width() == 0)
        return;
    const int h = stored.height() * width() / stored.width();
    if (h == 0)
        return;
    // Pixel for pixel on the device.
    const QSize device = pictureDeviceSize(stored, width(), devicePixelRatioF());
    if (!picture_ || picture_->size() != device)
        picture_ = landingPicture(device);
    if (picture_->isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, height() - h, width(), h), *picture_);
}

void LandingPageLayout::decodeAhead(int width) {
    qv::preloadAsset(kLogoPath, kLogoPixelRatio);
    const qreal dpr = qApp->devicePixelRatio();
    pictureAhead() = qv::startOffThisCore<QImage>([width, dpr] {
        const QSize stored = qv::assetImageSize(kPicturePath);
        if (!stored.isValid() || stored.isEmpty() || width <= 0)
            return QImage();
        const QSize device = pictureDeviceSize(stored, width, dpr);
        return qv::readAssetImage(kPicturePath, device == stored ? QSize() : device);
    });
}

LandingPageLayout::LandingPageLayout(AuthProvider& auth, QWidget* child, bool showFooter,
                                     QWidget* parent)
    : QWidget(parent), auth_(auth), child_(child), showFooter_(showFooter) {
    setObjectName(QStringLiteral("landingPageLayout"));
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("landingColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LandingLogo(column), 0, Qt::AlignHCenter);
    auto* tagline = new QLabel(QStringLiteral("Become Pellatine"), column);
    tagline->setObjectName(QStringLiteral("landingTagline"));
    tagline->setTextFormat(Qt::PlainText);
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setFont(manrope(24, 700));
    qv::setTextColor(tagline, QColor(kNavy));
    layout->addWidget(tagline, 0, Qt::AlignHCenter);
    layout->addWidget(new Spacing(0, kGapAboveContent, column));
    layout->addWidget(child_, 0, Qt::AlignHCenter);
    below_ = new Spacing(0, kGapBelowContent, column);
    layout->addWidget(below_);

    LayoutCenteredParams params;
    params.child = column;
    params.background = new LandingBackground;
    params.showFooter = showFooter;
    params.onChangeLanguage = [this] { showChangeLanguageDialog(this); };
    frame_ = new LayoutCentered(std::move(params));
    // A window lower or narrower than the frame needs scrolls it (the window's minimum size keeps
    // that rare).
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("landingScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(frame_);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(auth_).watchLocale();
    refresh();
}

void LandingPageLayout::refresh() {
    const auto& version = auth_.currentVersion();
    frame_->setFooterText(
        t().common.version_version(version ? version->tag : QStringLiteral("...")));
    frame_->setChangeLanguageLabel(t().common.change_language());
}

void LandingPageLayout::setContent(QWidget* child) {
    if (child == child_)
        return;
    QLayout* column = below_->parentWidget()->layout();
    const int at = column->indexOf(child_);
    delete child_;
    child_ = child;
    static_cast<QVBoxLayout*>(column)->insertWidget(at, child_, 0, Qt::AlignHCenter);
    // The new content joins the Tab chain at its end, after the footer's link: the footer goes
    // back to the end, below it, as in a new frame.
    if (auto* footer = frame_->findChild<QWidget*>(QStringLiteral("LayoutCentered.footer"))) {
        const bool shown = !footer->isHidden();
        footer->setParent(nullptr);
        footer->setParent(frame_);
        footer->setVisible(shown);
        footer->raise();
    }
    // Back to the order of a new frame: the content before the gap below it, for the
    // accessibility tree as for the eye.
    below_->raise();
}

LandingPageLayout* LandingPageLayout::reuseOrMake(LandingPageLayout* given, AuthProvider& auth,
                                                  QWidget* content, QWidget* screen) {
    if (!given || !given->showFooter_ || &given->auth_ != &auth) {
        delete given;
        return new LandingPageLayout(auth, content, /*showFooter=*/true, screen);
    }
    given->setContent(content);
    given->setParent(screen);
    given->show();
    return given;
}

LandingPageLayout* LandingPageLayout::release(LandingPageLayout*& frame) {
    LandingPageLayout* out = std::exchange(frame, nullptr);
    if (out)
        out->setParent(nullptr);
    return out;
}
