/*
 * Paints the top bar with its logo and user button, and builds the user menu anew at each opening.
 * A click on the button runs openMenu, which reads the labels, lays a QVTopbarMenu over the whole
 * window and places its panel by the bar's lower right corner; from then on the bar watches the
 * window for resizes. A chosen entry travels from MenuEntry through choose to the bar's lambda and
 * on to onItemSelected. A closing menu hides at once but is deleted later by the event loop, so
 * the bar holds it by QPointer.
 */
#include "app/components/qv_topbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/assets.h"
#include "app/components/cut_text.h"
#include "app/components/focus_ring.h"
#include "app/components/keyboard_tap.h"
#include "app/components/qv_icon.h"
#include "app/components/spacing.h"
#include "app/components/tap_label.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "config/config.h"
#include "i18n/translations.h"
#include "runtime/async.h"

using namespace qv::theme;

namespace {

// Sizes in logical pixels; the logo's height follows from its picture's proportions.
constexpr int kLogoWidth = 139;
constexpr int kBarPadding = 15;
constexpr int kMenuWidth = 260;
constexpr int kEntryHeight = 48;

// The outlined user button: a white person icon and the name, in a white pill outline.
class UserButton : public QAbstractButton {
public:
    explicit UserButton(QWidget* parent) : QAbstractButton(parent) {
        qv::a11y::Traits& a11y = qv::a11y::traits(this);
        a11y.role = QAccessible::Button;
        // Named by the user's name; without one, by what it opens.
        a11y.name = [this] { return text().isEmpty() ? t().accessibility.user_menu() : text(); };
        a11y.description = [] { return t().accessibility.user_menu(); };
        a11y.state = [](QAccessible::State& s) { s.hasPopup = true; };
        // Goes through click(), so assistive technology opens the menu by the same clicked signal
        // as the mouse.
        a11y.actions = {{QAccessibleActionInterface::pressAction(), [this] { click(); }}};
        setObjectName(QStringLiteral("QVTopbar.user"));
        setCursor(Qt::PointingHandCursor);
        qv::tapByKeyboard(this, [this] { click(); });
        qv::focus::follow(this);
        setFont(labelLarge().font());
        // Works from the current text and width at each call, so it stays right after setUserName
        // or a resize.
        qv::tipWhenCut(this, [this] { return qv::wholeIfCut(text(), shownText()); });
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // Margin 16, icon 18, gap 8, the name, margin 24: a name 60 wide asks for 126. Rounding up
        // matters, since a lost fraction of a pixel would cut a name that ought to fit.
        return QSize(16 + 18 + 8 + qCeil(fm.horizontalAdvance(text())) + 24, 40);
    }
    // A long name is cut with an ellipsis rather than pushing the bar past the window.
    QSize minimumSizeHint() const override { return QSize(qMin(sizeHint().width(), 120), 40); }

protected:
    void enterEvent(QEnterEvent* e) override {
        hovered_ = true;
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        hovered_ = false;
        update();
        QAbstractButton::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Half a pixel in on each side, so that the 1-pixel outline falls on whole pixels and
        // stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // At the hinted height of 40 the outline is 39 high and the radius 19.5, which makes the
        // ends half circles. The limit of 32 counts only for buttons higher than 65.
        const qreal radius = qMin<qreal>(32, r.height() / 2);
        if (hovered_ || isDown() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(qv::stateLayerColor(Qt::white, isDown()));
            p.drawRoundedRect(r, radius, radius);
        }
        p.setPen(QPen(Qt::white, 1));
        // The brush may still hold the hover colour, which the outline would otherwise fill in a
        // second time.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, radius, radius);
        // Inset and radius shrink by the same 3.5, which keeps the ring parallel to the outline.
        qv::focus::paintRing(p, this, r.adjusted(3.5, 3.5, -3.5, -3.5), radius - 3.5,
                             qv::focus::Surface::dark);
        qv::paintIcon(p, QRectF(16, (height() - 18) / 2.0, 18, 18), MaterialIcon::person,
                      Qt::white);
        p.setFont(font());
        p.setPen(Qt::white);
        p.drawText(textBox(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
    }

private:
    // The margins must match those of sizeHint(). At the smallest hinted width of 120 the name
    // keeps 120 - 66 = 54.
    QRectF textBox() const { return QRectF(16 + 18 + 8, 0, width() - 16 - 18 - 8 - 24, height()); }
    QString shownText() const {
        return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textBox().width());
    }

    bool hovered_ = false;
};

// One choosable entry of the menu.
class MenuEntry : public QWidget {
public:
    MenuEntry(char16_t icon, QString text, bool external, bool danger, std::function<void()> onTap,
              QWidget* parent)
        : QWidget(parent), icon_(icon), text_(std::move(text)), external_(external),
          danger_(danger), onTap_(std::move(onTap)) {
        qv::a11y::Traits& a11y = qv::a11y::traits(this);
        a11y.role = QAccessible::MenuItem;
        a11y.actions = {{QAccessibleActionInterface::pressAction(), [this] { tap(); }}};
        setFixedHeight(kEntryHeight);
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        // Set once, as text_ does not change after construction; new labels come with a new menu.
        setAccessibleName(text_);
        qv::tapByKeyboard(this, [this] { tap(); });
        qv::focus::follow(this);
        qv::tipWhenCut(this, [this] { return qv::wholeIfCut(text_, shownText()); });
    }
    QString text() const { return text_; }
    bool isDanger() const { return danger_; }
    QSize sizeHint() const override {
        const QFontMetricsF fm(manrope(14));
        // The 26 is the outward mark of 14 and its gap of 12. An external entry with text 100 wide
        // asks for 190, and shownText() takes the same 90 off again.
        return QSize(16 + 20 + 12 + qCeil(fm.horizontalAdvance(text_)) + (external_ ? 26 : 0) + 16,
                     kEntryHeight);
    }

protected:
    void enterEvent(QEnterEvent*) override {
        hovered_ = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hovered_ = false;
        update();
    }
    // Acts on release and only with the pointer still over the entry, so a press can be called off
    // by dragging away.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            tap();
    }
    // The callback closes the menu that owns this entry. That is sound in the middle of the
    // entry's own event because choose() leaves the deletion to the event loop.
    void tap() {
        if (onTap_)
            onTap_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (hovered_ || hasFocus())
            p.fillRect(rect(), QColor(0, 0, 0, 10));
        qv::focus::paintRing(p, this, QRectF(rect()).adjusted(5, 3, -5, -3), 6);
        const QColor c(danger_ ? kMenuDanger : kNavy);
        qv::paintIcon(p, QRectF(16, (height() - 20) / 2.0, 20, 20), icon_, c);
        // Moves left as parts are placed. For an external entry 244 wide it goes from 228 to 214,
        // where the mark starts, and then to 202, where the text must end.
        qreal right = width() - 16;
        if (external_) {
            right -= 14;
            qv::paintIcon(p, QRectF(right, (height() - 14) / 2.0, 14, 14), MaterialIcon::openInNew,
                          QColor(kMenuExternalMark));
            right -= 12;
        }
        p.setFont(manrope(14));
        p.setPen(c);
        const QRectF textBox(16 + 20 + 12, 12, right - (16 + 20 + 12), height() - 24);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
    }

private:
    QString shownText() const {
        // Must come to the width of the text box in paintEvent: 244 - 16 - 26 - 48 = 154 for an
        // external entry, the same as 202 - 48 there.
        const qreal room = width() - 16 - (external_ ? 14 + 12 : 0) - (16 + 20 + 12);
        return QFontMetricsF(manrope(14)).elidedText(text_, Qt::ElideRight, room);
    }

    char16_t icon_;
    QString text_;
    bool external_;
    bool danger_;
    std::function<void()> onTap_;
    bool hovered_ = false;
};

class MenuDivider : public QWidget {
public:
    explicit MenuDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(kMenuDivider));
    }
};

// The header: avatar and name, not choosable.
class MenuHeader : public QWidget {
public:
    MenuHeader(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
        qv::a11y::Traits& a11y = qv::a11y::traits(this);
        a11y.role = QAccessible::StaticText;
        a11y.name = [this] { return name_; };
        setObjectName(QStringLiteral("QVTopbarMenu.header"));
        // The avatar's 40 with 16 above and below; paintEvent and nameBox() rely on these numbers.
        setFixedHeight(16 + 40 + 16);
        qv::tipWhenCut(this, [this] { return qv::wholeIfCut(name_, shownName()); });
    }
    QString name() const { return name_; }

protected:
    // The press ends here, so the header neither chooses anything nor closes the menu.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF r = QRectF(rect());
        QPainterPath bg;
        // Top corners rounded, bottom square.
        bg.addRoundedRect(r, 12, 12);
        // A plain rectangle over the lower half, from 36 down in a header 72 high, squares off the
        // two bottom corners when united with the rounded shape.
        QPainterPath bottom;
        bottom.addRect(r.adjusted(0, r.height() / 2, 0, 0));
        bg = bg.united(bottom);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(kMenuHeaderStart));
        g.setColorAt(1, QColor(kMenuHeaderEnd));
        p.fillPath(bg, g);
        const QRectF avatar(16, 16, 40, 40);
        QLinearGradient ag(avatar.topLeft(), avatar.bottomRight());
        ag.setColorAt(0, QColor(kGradientStart));
        ag.setColorAt(1, QColor(kGradientEnd));
        p.setPen(Qt::NoPen);
        p.setBrush(ag);
        p.drawRoundedRect(avatar, 20, 20);
        p.setFont(manrope(16, 600));
        p.setPen(Qt::white);
        p.drawText(avatar, Qt::AlignCenter, QVTopbar::avatarLetter(name_));
        p.setFont(manrope(14, 600));
        p.setPen(QColor(kMenuUserName));
        p.drawText(nameBox(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName());
    }

private:
    // Starts 12 to the right of the avatar. Painting and cutting both use this box, so the
    // ellipsis falls where the room ends.
    QRectF nameBox() const { return QRectF(16 + 40 + 12, 16, width() - (16 + 40 + 12) - 16, 40); }
    QString shownName() const {
        return QFontMetricsF(manrope(14, 600)).elidedText(name_, Qt::ElideRight, nameBox().width());
    }

    QString name_;
};

// The white panel with a soft shadow.
class MenuPanel : public QWidget {
public:
    explicit MenuPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("QVTopbarMenu.panel"));
    }

protected:
    // Entries and dividers leave a press unhandled and Qt hands it to their parent. Without this
    // stop it would reach the menu, count as a tap outside and dismiss it.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The widget is larger than the white card by this much on each side, which leaves room to
        // paint the shadow.
        const int s = QVTopbarMenu::kShadow;
        const QRectF card = QRectF(rect()).adjusted(s, s, -s, -s);
        p.setPen(Qt::NoPen);
        // Faint layers from the widest to the narrowest. They overlap more towards the card, so
        // the shadow darkens there. The shift of 2 puts it lower: the layer for i = 8 reaches 6
        // above the card and 10 below.
        for (int i = s; i > 0; --i) {
            p.setBrush(QColor(0, 0, 0, 5));
            p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 12 + i, 12 + i);
        }
        p.setBrush(Qt::white);
        p.drawRoundedRect(card, 12, 12);
    }
};

} // namespace

// --- QVTopbar -----------------------------------------------------------------------------------

QVTopbar::QVTopbar(QVTopbarParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("QVTopbar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, kTopInset, 0, 0);
    outer->setSpacing(0);
    // Logo and button sit in a child of their own, so that one call hides both and leaves the bar
    // with its inset alone.
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(kBarPadding, kBarPadding, kBarPadding, kBarPadding);
    row->setSpacing(0);
    row->addWidget(new Spacing(10, 0, content_));
    auto* logo = new qv::TapLabel(
        QStringLiteral("QVTopbar.onLogoTap"),
        [this] {
            if (params_.onLogoTap)
                params_.onLogoTap();
        },
        content_, qv::focus::Surface::dark);
    logo->setObjectName(QStringLiteral("QVTopbar.logo"));
    // The logo is the product's name drawn.
    logo->setAccessibleName(QString::fromLatin1(Config::APP_NAME));
    const QPixmap pm = qv::assetPixmap(QStringLiteral("assets/quorvane_logo_white_on_dark.png"));
    if (!pm.isNull()) {
        const int h = qRound(pm.height() * qreal(kLogoWidth) / pm.width());
        // Scaled to twice the logical size and marked with a ratio of 2, to stay sharp on dense
        // screens. A picture of 556 by 200 gives h = 50 and a pixmap of 278 by 100.
        QPixmap scaled =
            pm.scaled(QSize(kLogoWidth, h) * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(2);
        logo->setPixmap(scaled);
        logo->setFixedSize(kLogoWidth, h);
    } else {
        // Without a picture the label still takes the logo's width.
        logo->setFixedWidth(kLogoWidth);
    }
    logo_ = logo;
    row->addWidget(logo_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    userButton_ = new UserButton(content_);
    // Preferred lets the row squeeze the button below its hint, down to minimumSizeHint(), where a
    // long name gets its ellipsis.
    userButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    userButton_->setText(params_.userName);
    connect(userButton_, &QAbstractButton::clicked, this,
            [this] { qv::guard(QStringLiteral("QVTopbar.openMenu"), [this] { openMenu(); }); });
    row->addWidget(userButton_, 0, Qt::AlignVCenter);
    row->addWidget(new Spacing(10, 0, content_));
    // Puts the initial flag into force; setBarHidden would return early, as the value is already
    // stored.
    applyHidden();
}

QString QVTopbar::avatarLetter(const QString& userName) {
    if (userName.isEmpty())
        return QStringLiteral("U");
    // A letter outside the basic plane is two code units; keep it whole.
    const int n = userName.at(0).isHighSurrogate() && userName.size() > 1 ? 2 : 1;
    // "anna" gives "A". A lone high surrogate has n = 1, so it is taken as it is.
    return userName.left(n).toUpper();
}

void QVTopbar::setUserName(const QString& name) {
    if (params_.userName == name)
        return;
    params_.userName = name;
    userButton_->setText(name);
    // The hinted width depends on the name. A menu already open keeps the old name, because its
    // header took a copy.
    userButton_->updateGeometry();
}

void QVTopbar::setBarHidden(bool hidden) {
    if (params_.hidden == hidden)
        return;
    params_.hidden = hidden;
    applyHidden();
}

void QVTopbar::applyHidden() {
    qv::setShown(content_, !params_.hidden);
    // The menu is a child of the window, not of content_, so hiding the content alone would leave
    // it open.
    if (params_.hidden && menu_)
        menu_->dismiss();
    updateGeometry();
    update();
}

QSize QVTopbar::sizeHint() const {
    // The vertical size policy is Fixed, so this hint sets the height and a hidden bar shrinks to
    // the inset.
    if (params_.hidden)
        return QSize(0, kTopInset);
    return QSize(content_->sizeHint().width(), kTopInset + content_->sizeHint().height());
}

QPoint QVTopbar::menuAnchor() const {
    // For a bar 1000 wide and 70 high at the window's origin the corner is (1000, 70) and the
    // anchor (980, 75).
    const QPoint bottomRight = mapTo(window(), QPoint(width(), height()));
    return bottomRight + QPoint(-20, 5);
}

void QVTopbar::openMenu() {
    if (params_.hidden)
        return;
    // Dismissing also clears the old menu's callback, so only the new menu can still report a
    // choice.
    if (menu_)
        menu_->dismiss();
    QStringList labels = params_.menuLabels ? params_.menuLabels() : QStringList();
    // A short or absent list leaves the last entries without text; the menu always has its five
    // entries.
    while (labels.size() < 5)
        labels.append(QString());
    // The menu belongs to the window and may outlive the bar; a choice made then does nothing.
    QPointer<QVTopbar> self(this);
    menu_ = new QVTopbarMenu(window(), params_.userName, labels, [self](QVTopbarItem item) {
        if (self && self->params_.onItemSelected) {
            // A copy, so that the handler may replace itself through setOnItemSelected, or delete
            // the bar, while it runs.
            auto fn = self->params_.onItemSelected;
            qv::guard(QStringLiteral("QVTopbar.onItemSelected"), [&] { fn(item); });
        }
    });
    menu_->placeAt(menuAnchor());
    menu_->setFocusReturn(userButton_);
    // Repeating this at each opening does not stack filters, since Qt moves one that is already
    // installed. It stays after the menu closes, which is why eventFilter tests menu_.
    window()->installEventFilter(this);
}

bool QVTopbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::Resize && menu_)
        menu_->placeAt(menuAnchor());
    // The base returns false, so the window still receives the event.
    return QWidget::eventFilter(watched, event);
}

void QVTopbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = QRectF(rect());
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(kTopbarGradientStart));
    g.setColorAt(1, QColor(kTopbarGradientEnd));
    p.fillRect(r, g);
}

// --- QVTopbarMenu -------------------------------------------------------------------------------

QVTopbarMenu::QVTopbarMenu(QWidget* window, const QString& userName, const QStringList& labels,
                           std::function<void(QVTopbarItem)> onChosen)
    : QWidget(window), panel_(new MenuPanel(this)), onChosen_(std::move(onChosen)) {
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    a11y.role = QAccessible::PopupMenu;
    a11y.name = [] { return t().accessibility.user_menu(); };
    setObjectName(QStringLiteral("QVTopbarMenu"));
    setFocusPolicy(Qt::StrongFocus);
    // Covers the whole window, so that a press anywhere outside the panel lands on the menu and
    // closes it.
    setGeometry(window->rect());

    auto* column = new QVBoxLayout(panel_);
    // The shadow's room around the card. placeAt allows for it, so that the card's corner and not
    // the panel's meets the anchor.
    column->setContentsMargins(kShadow, kShadow, kShadow, kShadow);
    column->setSpacing(0);
    column->addWidget(new MenuHeader(userName, panel_));
    column->addWidget(new MenuDivider(panel_));
    struct Spec {
        QVTopbarItem item;
        char16_t icon;
        bool external;
        bool danger;
        bool dividerAfter;
        const char* name;
    };
    // The font has no outlined glyphs; the filled ones stand in.
    const Spec specs[] = {
        {QVTopbarItem::myAccount, MaterialIcon::accountCircle, true, false, false, "myAccount"},
        {QVTopbarItem::settings, MaterialIcon::settings, false, false, true, "settings"},
        {QVTopbarItem::changeLanguage, MaterialIcon::language, false, false, true,
         "changeLanguage"},
        {QVTopbarItem::reportBug, MaterialIcon::bugReport, false, false, true, "reportBug"},
        {QVTopbarItem::signOut, MaterialIcon::logout, false, true, false, "signOut"},
    };
    for (const Spec& s : specs) {
        // Copied by value into the callback, which outlives both the loop and specs.
        const QVTopbarItem item = s.item;
        auto* e = new MenuEntry(
            s.icon, labels.value(int(item)), s.external, s.danger, [this, item] { choose(item); },
            panel_);
        e->setObjectName(QStringLiteral("QVTopbarMenu.") + QLatin1String(s.name));
        column->addWidget(e);
        // The position in entries_ must equal the item's enum value, because entry() looks it up
        // by that number. A new item needs the same place in the enum, in specs and in the labels.
        entries_.append(e);
        if (s.dividerAfter)
            column->addWidget(new MenuDivider(panel_));
    }
    column->addSpacing(4);
    qv::moveByArrows(entries_, true);
    // A child added to a window already on screen stays hidden until shown. Raised, it lies over
    // its siblings, and with the focus on the menu itself the first key arrives in keyPressEvent.
    // The panel gets its place only when the caller runs placeAt.
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    qv::a11y::raiseEvent(this, QAccessible::PopupMenuStart);
}

QWidget* QVTopbarMenu::entry(QVTopbarItem item) const {
    // value() gives null for an index outside the list.
    return entries_.value(int(item));
}

void QVTopbarMenu::placeAt(QPoint anchor) {
    QWidget* window = parentWidget();
    // Taken afresh each time, because this also runs after the window has changed size.
    setGeometry(window->rect());
    // The 260 includes the shadow on both sides, so the card is at least 244 wide; longer labels
    // widen it.
    const int contentW = qMax(kMenuWidth, panel_->layout()->sizeHint().width());
    const int w = contentW;
    const int h = panel_->layout()->sizeHint().height();
    // Top-right corner of the card at the anchor, then kept inside the window.
    int x = anchor.x() - w + kShadow;
    // With the anchor at (980, 75) and w = 260, x is 728 and y is 67. The card then ends at 728 +
    // 260 - 8 = 980 and starts at 67 + 8 = 75.
    int y = anchor.y() - kShadow;
    // In a window narrower than the panel the upper limit becomes 0 rather than negative: qBound
    // needs its limits in order, and the panel then starts at the left edge.
    x = qBound(0, x, qMax(0, window->width() - w));
    y = qBound(0, y, qMax(0, window->height() - h));
    panel_->setGeometry(x, y, w, h);
}

void QVTopbarMenu::choose(QVTopbarItem item) {
    // Taken out and cleared first, so that a second choice before the deletion reports nothing.
    auto fn = onChosen_;
    onChosen_ = nullptr;
    qv::a11y::raiseEvent(this, QAccessible::PopupMenuEnd);
    // A dialog the entry opens gives the focus back to where it was: the button, not the gone
    // entry (nor the next control that hiding it would pick).
    if (isAncestorOf(QApplication::focusWidget()) && focusReturn_ && focusReturn_->isVisible())
        focusReturn_->setFocus(Qt::PopupFocusReason);
    hide();
    deleteLater();
    // Comes last, with the menu already hidden and the focus settled, so the handler may open a
    // dialog. It runs from the local copy and touches no member.
    if (fn)
        fn(item);
}

void QVTopbarMenu::dismiss() {
    // Closing this way reports no choice. It also leaves the focus alone; closeByKeyboard adds its
    // return.
    onChosen_ = nullptr;
    qv::a11y::raiseEvent(this, QAccessible::PopupMenuEnd);
    hide();
    deleteLater();
}

void QVTopbarMenu::dismissIn(QWidget* w) {
    if (!w)
        return;
    // The menu is created as a direct child of the window, so no deeper search is needed. One
    // already dismissed still exists until its deletion, hence the test for visibility.
    for (QVTopbarMenu* menu :
         w->window()->findChildren<QVTopbarMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (menu->isVisible())
            menu->dismiss();
}

void QVTopbarMenu::mousePressEvent(QMouseEvent* e) {
    // A tap outside the panel closes the menu and reports nothing.
    e->accept();
    dismiss();
}

void QVTopbarMenu::closeByKeyboard() {
    const QPointer<QWidget> back = focusReturn_;
    dismiss();
    // After dismiss(), since hiding the menu can itself move the focus. The button may be gone or
    // hidden by now.
    if (back && back->isVisible())
        back->setFocus(Qt::PopupFocusReason);
}

void QVTopbarMenu::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        e->accept();
        closeByKeyboard();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // From the menu itself, which has the focus as it opens.
        if (!entries_.isEmpty()) {
            e->accept();
            const bool down = e->key() == Qt::Key_Down;
            (down ? entries_.first() : entries_.last())
                ->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
        break;
    default:
        break;
    }
    // The base leaves other keys unhandled, so they go on to the parent.
    QWidget::keyPressEvent(e);
}

bool QVTopbarMenu::focusNextPrevChild(bool next) {
    // Tab leaves the menu only by closing it: it never stays open behind the focus.
    QWidget* focused = QApplication::focusWidget();
    // Tab leaves from the last entry, Shift+Tab from the first or from the menu itself, which has
    // the focus at opening. Tab from the menu itself goes to the base. With no entries value()
    // gives null, which could match an absent focus, so the next test asks for a filled list.
    const bool leaving = next ? focused == entries_.value(entries_.size() - 1)
                              : focused == this || focused == entries_.value(0);
    if (leaving && !entries_.isEmpty()) {
        closeByKeyboard();
        // Tells Qt that the focus is dealt with, so it looks for no further control.
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}
