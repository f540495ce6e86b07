/*
 * Builds an icon, two labels, a trailing icon and a delete button once, in a row, and afterwards
 * only restyles, refills, shows or hides them. The constructor and later refreshes both go through
 * apply, which stores the parameters and ends in setText; setText can also be called alone to
 * change the words. Painting draws the background and outline from the stored parameters, and the
 * children draw themselves on top.
 */
#include "app/components/qv_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "i18n/translations.h"
#include "runtime/async.h"

QVChip::QVChip(QVChipParams params, QWidget* parent)
    : QWidget(parent), icon_(new QVIcon(0, 12, Qt::black, this)), text_(new QLabel(this)),
      strong_(new QLabel(this)), trailing_(new QVIcon(0, 12, Qt::black, this)),
      delete_(new QVIconButton(MaterialIcon::close, 14, Qt::black, {}, this, 18)) {
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    a11y.role = QAccessible::StaticText;
    // The names are functions reading the stored texts when called, so they follow setText without
    // being set again.
    a11y.name = [this] { return text(); };
    qv::a11y::traits(delete_).name = [this] { return t().accessibility.remove_item(text()); };
    setObjectName(QStringLiteral("QVChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    text_->setTextFormat(Qt::PlainText);
    strong_->setTextFormat(Qt::PlainText);
    text_->setObjectName(QStringLiteral("QVChip.text"));
    strong_->setObjectName(QStringLiteral("QVChip.strong"));
    delete_->setObjectName(QStringLiteral("QVChip.delete"));
    auto* row = new QHBoxLayout(this);
    row->setSpacing(4);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addWidget(strong_, 0, Qt::AlignVCenter);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
    // Connected once; the callback is looked up at click time, so one replaced by a later apply
    // takes effect without reconnecting.
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (params_.onDelete)
            qv::guard(QStringLiteral("QVChip.onDelete"), params_.onDelete);
    });
    // This comes last because apply uses the layout and the children created above.
    apply(std::move(params));
}

QVChipParams QVChip::tinted(const QColor& color, std::optional<char16_t> icon,
                            const QString& text) {
    QVChipParams p;
    p.icon = icon;
    p.text = text;
    p.color = color;
    p.background = color;
    // Background and border are copies, so changing their alpha leaves p.color as given. The new
    // alpha replaces any the colour had rather than multiplying it.
    p.background.setAlphaF(0.1);
    p.border = color;
    p.border.setAlphaF(0.3);
    return p;
}

void QVChip::apply(QVChipParams params) {
    params_ = std::move(params);
    layout()->setContentsMargins(params_.padding);
    // The 0 is only a filler for an absent icon, which is hidden just below.
    icon_->setGlyph(params_.icon.value_or(0));
    icon_->setIconSize(params_.iconSize);
    icon_->setColor(params_.color);
    qv::setShown(icon_, params_.icon.has_value());
    trailing_->setGlyph(params_.trailingIcon.value_or(0));
    trailing_->setIconSize(params_.iconSize);
    trailing_->setColor(params_.color);
    qv::setShown(trailing_, params_.trailingIcon.has_value());
    delete_->setColor(params_.color);
    qv::setShown(delete_, bool(params_.onDelete));
    text_->setFont(qv::theme::manrope(params_.fontPx, params_.weight));
    strong_->setFont(qv::theme::manrope(params_.fontPx, 700));
    qv::setTextColor(text_, params_.color);
    qv::setTextColor(strong_, params_.color);
    // Called after the margins, fonts and icon sizes are set, so that its adjustSize measures the
    // final look.
    setText(params_.text, params_.strongText);
    update();
}

void QVChip::setText(const QString& text, const QString& strongText) {
    params_.text = text;
    params_.strongText = strongText;
    text_->setText(text);
    strong_->setText(strongText);
    qv::setShown(text_, !text.isEmpty());
    qv::setShown(strong_, !strongText.isEmpty());
    // Fits the chip to the new words and to whichever labels are now shown.
    adjustSize();
}

QString QVChip::text() const {
    return params_.text + params_.strongText;
}

void QVChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(params_.background);
    if (params_.border.alpha() > 0)
        p.setPen(QPen(params_.border, 1));
    else
        p.setPen(Qt::NoPen);
    // Caps the radius at half the height: a chip 18 px tall with radius 12 is drawn with 9, giving
    // fully round ends.
    const qreal r = qMin<qreal>(params_.radius, height() / 2.0);
    // Half a pixel of inset keeps the 1 px outline inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}
