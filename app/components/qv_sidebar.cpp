/*
 * Draws navigation entries in two separately scrolling halves, the upper filled from the top and
 * the lower from the bottom edge. setItems and setSelectedItem store what the owner passes, and
 * refreshHighlight then has sync match the entry widgets to it. A click, a key or an accessible
 * press ends in Entry::select, which calls the owner's callback but moves no highlight; that
 * follows when the owner calls setSelectedItem.
 */
#include "app/components/qv_sidebar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/assets.h"
#include "app/components/focus_ring.h"
#include "app/components/keyboard_tap.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "runtime/async.h"

using namespace qv::theme;

namespace {

// One entry of the column. It points at the side bar's callback instead of holding a copy, so a
// function given later through setOnSelect reaches the entries that already exist.
class Entry : public QWidget {
public:
    Entry(std::function<void(const NavItem&)>* onSelect, QWidget* parent)
        : QWidget(parent), onSelect_(onSelect) {
        qv::a11y::Traits& a11y = qv::a11y::traits(this);
        a11y.role = QAccessible::PageTab;
        a11y.state = [this](QAccessible::State& s) {
            s.selectable = true;
            s.selected = highlighted_;
        };
        a11y.actions = {{QAccessibleActionInterface::pressAction(), [this] { select(); }}};
        setObjectName(QStringLiteral("QVSidebar.entry"));
        setFixedHeight(QVSidebar::kEntryHeight);
        setCursor(Qt::PointingHandCursor);
        qv::tapByKeyboard(this, [this] { select(); });
        qv::focus::follow(this);
    }
    void set(const NavItem& item, bool highlighted) {
        // Each refresh calls this for every entry, so an unchanged one returns here without a
        // repaint or an accessibility event.
        if (item == item_ && highlighted == highlighted_)
            return;
        if (highlighted != highlighted_)
            qv::a11y::raiseStateChange(this, qv::a11y::Flag::selected);
        item_ = item;
        highlighted_ = highlighted;
        setAccessibleName(item.label);
        update();
    }
    const NavItem& item() const { return item_; }
    bool highlighted() const { return highlighted_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Releasing outside the entry cancels the click, as with an ordinary button.
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
            return;
        select();
    }
    void select() {
        if (*onSelect_) {
            // A copy: the owner may replace the entries while handling the tap.
            const NavItem item = item_;
            // Copied as well, since the callback may call setOnSelect and so replace the very
            // function that is running.
            auto fn = *onSelect_;
            qv::guard(QStringLiteral("QVSidebar.onSelect"), [&] { fn(item); });
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor c(highlighted_ ? kLinkBlue : kGrey);
        qv::focus::paintRing(p, this, QRectF(rect()).adjusted(6, 3, -4, -3), 8);
        // The marker takes the leftmost 2 px; icon and label are centred in what remains, which is
        // why cx starts from 2.
        if (highlighted_)
            p.fillRect(QRectF(0, (height() - 42) / 2.0, 2, 42), QColor(kLinkBlue));
        // Icon, 2 px, label, 10 px, centred in the rest of the box.
        const QFont& labelFont = labelFont_;
        // The 10 px below the label count as part of the block and lift the content by 5 px. With
        // a label height of 14 the block is 56, so in an entry 65 high the icon starts at 4.5.
        const qreal block = 30 + 2 + labelHeight_ + 10;
        const qreal top = (height() - block) / 2;
        const qreal cx = 2 + (width() - 2) / 2.0;
        const QRectF icon(cx - 15, top, 30, 30);
        const QPixmap& tinted = tintedIcon(c);
        if (!tinted.isNull())
            p.drawPixmap(icon.topLeft(), tinted);
        if (item_.showDot) {
            // The dot covers the lower right 10 px corner of the icon, so it is drawn after it.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(kCyan));
            p.drawEllipse(QRectF(icon.right() - 10, icon.bottom() - 10, 10, 10));
        }
        p.setFont(labelFont);
        p.setPen(c);
        p.drawText(QRectF(2, icon.bottom() + 2, width() - 2, labelHeight_),
                   Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, item_.label);
    }

private:
    // The icon in the entry's colour, tinted again only when the asset, the highlight or the
    // screen's pixel ratio changes.
    const QPixmap& tintedIcon(const QColor& color) {
        const qreal dpr = devicePixelRatioF();
        // The highlight stands in for the colour, which paintEvent derives from it alone. If the
        // colour came to depend on anything else, that would have to join this test, or a stale
        // icon would be drawn.
        if (!tintValid_ || tintAsset_ != item_.iconAsset || tintHighlighted_ != highlighted_ ||
            tintRatio_ != dpr) {
            tintValid_ = true;
            tintAsset_ = item_.iconAsset;
            tintHighlighted_ = highlighted_;
            tintRatio_ = dpr;
            const QPixmap source = qv::assetPixmap(item_.iconAsset);
            // A missing asset is remembered as a null pixmap, so it is not looked up again at each
            // paint; paintEvent then skips the icon.
            tinted_ = source.isNull() ? QPixmap() : qv::tinted(source, QSize(30, 30), color, dpr);
        }
        return tinted_;
    }

    std::function<void(const NavItem&)>* onSelect_;
    NavItem item_;
    bool highlighted_ = false;
    const QFont labelFont_ = manrope(10, 700);
    // Initialised from labelFont_, so it must stay declared after it.
    const qreal labelHeight_ = QFontMetricsF(labelFont_).height();
    QPixmap tinted_;
    QString tintAsset_;
    bool tintHighlighted_ = false;
    qreal tintRatio_ = 0;
    bool tintValid_ = false;
};

// Builds one scrolling half and hands back its content widget and column for the caller to fill.
// The resizable content grows to the height of the area, which gives the column's stretch room to
// push the entries to one end; with too many entries the half scrolls instead.
QScrollArea* makeHalf(QWidget* parent, QWidget** content, QVBoxLayout** column) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab reaches each entry and scrolls to it: the area itself is no stop.
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    *content = new QWidget(area);
    *column = new QVBoxLayout(*content);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(0);
    // setWidget switches the content's background filling on, so clearing it has to come after
    // this call.
    area->setWidget(*content);
    // The side bar's own background shows through.
    (*content)->setAutoFillBackground(false);
    return area;
}

} // namespace

QVSidebar::QVSidebar(QList<NavItem> topItems, QList<NavItem> bottomItems, NavItem selectedItem,
                     std::function<void(const NavItem&)> onSelect, QWidget* parent)
    : QWidget(parent), selected_(std::move(selectedItem)), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("QVSidebar"));
    auto* halves = new QVBoxLayout(this);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    QWidget* upperContent = nullptr;
    QWidget* lowerContent = nullptr;
    halves->addWidget(makeHalf(this, &upperContent, &upperColumn_), 1);
    halves->addWidget(makeHalf(this, &lowerContent, &lowerColumn_), 1);
    // sync counts on these fixed items: the gap at index 0 with the stretch last here, and the
    // stretch at index 0 with the gap last in the lower column.
    upperColumn_->addSpacing(kGap);
    upperColumn_->addStretch(1);
    // Laid out from the bottom edge upwards: stretch, entries (the first lowest), the gap.
    lowerColumn_->addStretch(1);
    lowerColumn_->addSpacing(kGap);
    // Comes last because it creates entries in both columns and compares them with selected_.
    setItems(std::move(topItems), std::move(bottomItems));
}

// Makes entries[i] show items[i], reusing widgets and adding or deleting only at the end of the
// list. For bottom items A and B, A goes in at index 1 and then B at index 1, giving stretch, B,
// A, gap: the list order runs upwards on screen.
void QVSidebar::sync(QList<QWidget*>& entries, QVBoxLayout* column, const QList<NavItem>& items,
                     bool fromBottom) {
    while (entries.size() > items.size()) {
        QWidget* e = entries.takeLast();
        column->removeWidget(e);
        delete e;
    }
    while (entries.size() < items.size()) {
        auto* e = new Entry(&onSelect_, column->parentWidget());
        // Top: after the gap, in order. Bottom: each new entry above the previous ones.
        if (fromBottom)
            column->insertWidget(1, e);
        else
            column->insertWidget(1 + int(entries.size()), e);
        entries.append(e);
    }
    // Only the label decides the highlight: a selected item with another route or icon still
    // matches, two items with one label both light up, and an unknown label lights none.
    for (int i = 0; i < items.size(); ++i)
        static_cast<Entry*>(entries[i])->set(items[i], items[i].label == selected_.label);
}

void QVSidebar::setItems(QList<NavItem> topItems, QList<NavItem> bottomItems) {
    // The lists are kept so that a later change of selection can run sync again without the owner
    // passing them anew.
    topItems_ = std::move(topItems);
    bottomItems_ = std::move(bottomItems);
    refreshHighlight();
}

void QVSidebar::setSelectedItem(NavItem selected) {
    selected_ = std::move(selected);
    refreshHighlight();
}

void QVSidebar::refreshHighlight() {
    sync(top_, upperColumn_, topItems_, false);
    sync(bottom_, lowerColumn_, bottomItems_, true);
}

// Takes any widget: null or one that is not an entry gives false, and itemOf gives a default item
// with route -1.
bool QVSidebar::isHighlighted(const QWidget* entry) {
    auto* e = dynamic_cast<const Entry*>(entry);
    return e && e->highlighted();
}

bool QVSidebar::hasDot(const QWidget* entry) {
    auto* e = dynamic_cast<const Entry*>(entry);
    return e && e->item().showDot;
}

NavItem QVSidebar::itemOf(const QWidget* entry) {
    auto* e = dynamic_cast<const Entry*>(entry);
    return e ? e->item() : NavItem{};
}

void QVSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(kSidebarBackground));
}
