/*
 * Stacks a background, a centred child and a footer near the bottom edge, without a layout of its
 * own. place() sets all three geometries, and whatever can change a size or a text ends in a call
 * to it. Until the page is visible place() does nothing; showEvent() then does the first real
 * placing. An event filter on the child and the footer catches their layout requests and also
 * paints the footer's backdrop.
 */
#include "app/components/layout_centered.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/components/tap_label.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"

using namespace qv::theme;

namespace {

// The footer's backdrop reaches this far left and right of its text.
constexpr int kBackdropPad = 12;

} // namespace

LayoutCentered::LayoutCentered(LayoutCenteredParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("LayoutCentered"));
    background_ = params_.background ? params_.background : new QWidget(this);
    background_->setParent(this);
    child_ = params_.child ? params_.child : new QWidget(this);
    child_->setParent(this);
    // From here child_ and background_ are the pointers to use. setChild() deletes the old child,
    // and a copy left in params_ would then dangle.
    params_.child = params_.background = nullptr;

    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("LayoutCentered.footer"));
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(kBackdropPad, 0, kBackdropPad, 0);
    row->setSpacing(0);
    const TextStyle footerText = manropeStyle(15, 400, kFooterText);
    text_ = qv::styledLabel(footerText, footer_, qv::Wrap::none);
    bar_ = qv::styledLabel(footerText, footer_, qv::Wrap::none);
    bar_->setText(QStringLiteral("   |   "));
    // Only the link's words react to a tap.
    auto* link = new qv::TapLabel(
        QStringLiteral("LayoutCentered.onChangeLanguage"),
        [this] {
            if (params_.onChangeLanguage)
                params_.onChangeLanguage();
        },
        footer_, qv::focus::Surface::dark);
    link->setCursor(Qt::PointingHandCursor);
    link_ = qv::applyTextStyle(link, manropeStyle(15, 700, kFooterText), qv::Wrap::none);
    link_->setObjectName(QStringLiteral("LayoutCentered.changeLanguage"));
    row->addWidget(text_);
    row->addWidget(bar_);
    row->addWidget(link_);
    text_->setText(params_.footerText);
    link_->setText(params_.changeLanguageLabel);

    // The three overlap as siblings, so their stacking order matters: the footer has to stay above
    // a child that fills the page, or its link could not be tapped.
    background_->lower();
    child_->raise();
    footer_->raise();
    // Shown with the frame: showing it now would measure its text before the fonts are ready.
    if (!params_.showFooter)
        footer_->hide();
    child_->installEventFilter(this);
    footer_->installEventFilter(this);
    place();
}

void LayoutCentered::setFooterText(const QString& text) {
    text_->setText(text);
    place();
}

void LayoutCentered::setShowFooter(bool show) {
    footer_->setVisible(show);
    place();
}

void LayoutCentered::setChangeLanguageLabel(const QString& label) {
    link_->setText(label);
    place();
}

// Takes ownership of the new child and deletes the old one at once, so pointers to the old one are
// invalid after this call. Null puts an empty widget in its place, which keeps child_ non-null for
// place() and minimumSizeHint().
void LayoutCentered::setChild(QWidget* child) {
    if (child == child_)
        return;
    delete child_;
    child_ = child ? child : new QWidget(this);
    child_->setParent(this);
    // The filter was installed on the old child only, and a widget added to a page already visible
    // stays hidden until it is shown.
    child_->installEventFilter(this);
    child_->show();
    child_->raise();
    footer_->raise();
    place();
}

void LayoutCentered::place() {
    // Measured when shown: the frame is built while the fonts are still being read.
    if (!isVisible())
        return;
    background_->setGeometry(rect());
    QSize s = child_->sizeHint().expandedTo(child_->minimumSizeHint());
    // A child whose policy has the expand flag (Expanding, MinimumExpanding) takes the page's full
    // width; others keep their hint. The height is chosen likewise.
    if (child_->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
        s.setWidth(width());
    if (child_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)
        s.setHeight(height());
    // A child larger than the page is cut down to it, so its position never goes negative. On a
    // 1000 by 700 page a 400 by 300 child lands at 300, 200.
    s = s.boundedTo(size());
    child_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(),
                        s.height());
    const QSize f = footer_->sizeHint();
    footer_->setGeometry((width() - f.width()) / 2, height() - kFooterBottom - f.height(),
                         f.width(), f.height());
}

QSize LayoutCentered::minimumSizeHint() const {
    const QSize c = child_->sizeHint().expandedTo(child_->minimumSizeHint());
    // Asks isHidden() rather than isVisible(), so a footer that will appear with the page is
    // counted before the page is shown.
    const int footer = footer_->isHidden() ? 0 : kFooterBottom + footer_->sizeHint().height();
    return {qMax(c.width(), footer_->isHidden() ? 0 : footer_->sizeHint().width()),
            c.height() + 2 * footer};
}

void LayoutCentered::resizeEvent(QResizeEvent*) {
    place();
}

void LayoutCentered::showEvent(QShowEvent*) {
    place();
}

bool LayoutCentered::eventFilter(QObject* watched, QEvent* event) {
    // The content or the footer changed its wanted size.
    if ((watched == child_ || watched == footer_) && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    // The filter runs before the footer's own paint event, and its labels are painted later still,
    // so the backdrop lies under the text. A radius of half the height gives round ends.
    if (watched == footer_ && event->type() == QEvent::Paint) {
        QPainter p(footer_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kFooterBackdrop));
        const qreal radius = footer_->height() / 2.0;
        p.drawRoundedRect(QRectF(footer_->rect()), radius, radius);
    }
    return QWidget::eventFilter(watched, event);
}
