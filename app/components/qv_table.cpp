#include "app/components/qv_table.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/focus_ring.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_toggle.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/work_queue.h"

using namespace qv::theme;

namespace {

constexpr int kCellPadding = 8;
// The most a shared (flex) column keeps of its content's least width; past it the content is cut.
constexpr int kFlexLeast = 160;
constexpr qreal kLine = 0.5;
// Up to this many rows, every row has its widgets; past it, the rows in view and a few around.
constexpr int kAllRowsUpTo = 50;
constexpr int kRowsAround = 2;
// A row's height until one has been measured.
constexpr int kFirstEstimate = 48;
// Up to this many rows a sort is done in the turn of its tap; past it, the sort texts are
// gathered in turns of about kGatherMs each and sorted on a work thread.
constexpr int kSortAtOnceUpTo = 2000;
constexpr int kGatherMs = 20;

// Each source row's place in the new order, for the proxy to compare two integers: a stable sort
// of the rows as shown by their texts (trimmed, in lower case), so that rows with equal texts
// keep the order shown, in both directions. Descending, the places count down, as the proxy
// then puts the greatest first.
std::vector<int> ranksBy(const std::vector<int>& shown, std::vector<QString>& texts,
                         bool ascending) {
    for (QString& text : texts)
        text = text.trimmed().toLower();
    std::vector<int> order = shown;
    const auto text = [&texts](int row) -> const QString& { return texts[std::size_t(row)]; };
    if (ascending)
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return text(a) < text(b); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return text(b) < text(a); });
    std::vector<int> ranks(texts.size(), 0);
    const int count = int(order.size());
    for (int i = 0; i < count; ++i)
        ranks[std::size_t(order[std::size_t(i)])] = ascending ? i : count - 1 - i;
    return ranks;
}

// A header's text: wrapped, extra bold, with its own thicker, lighter underline.
class HeaderLabel : public QWidget {
public:
    explicit HeaderLabel(QString text, QWidget* parent = nullptr)
        : QWidget(parent), text_(std::move(text)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
        font_ = bodySmall().merged(TextStyle{{}, 800, {}, {}, {}}).font();
    }
    void setText(const QString& t) {
        if (t == text_)
            return;
        text_ = t;
        laidWidth_ = -1;
        updateGeometry();
        update();
    }
    QString text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Asked many times per layout pass for the same width.
        if (w != laidWidth_) {
            laidWidth_ = w;
            laidHeight_ = qCeil(layoutText(w, nullptr));
        }
        return laidHeight_;
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font_);
        const int w = qCeil(fm.horizontalAdvance(text_)) + 1;
        return QSize(w, heightForWidth(w));
    }
    QSize minimumSizeHint() const override {
        // The longest word must fit; the rest wraps.
        const QFontMetricsF fm(font_);
        qreal longest = 0;
        for (const QString& word : text_.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longest = qMax(longest, fm.horizontalAdvance(word));
        return QSize(qCeil(longest) + 1, heightForWidth(qCeil(longest) + 1));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        layoutText(width(), &p);
    }

private:
    qreal layoutText(int width, QPainter* p) const {
        QTextLayout layout(text_, font_);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        qreal y = 0;
        const QFontMetricsF fm(font_);
        QList<QTextLine> lines;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height() + 2; // room for the underline
            lines.append(line);
        }
        layout.endLayout();
        if (p) {
            p->setPen(QColor(kNavy));
            layout.draw(p, QPointF(0, 0));
            QPen pen(QColor::fromRgba(kTableHeaderUnderline), 1.5);
            p->setPen(pen);
            for (const QTextLine& line : lines) {
                const qreal uy = line.y() + line.ascent() + fm.underlinePos() + 0.75;
                p->drawLine(QPointF(0, uy), QPointF(line.naturalTextWidth(), uy));
            }
        }
        return y;
    }
    QString text_;
    QFont font_;
    mutable int laidWidth_ = -1;
    mutable int laidHeight_ = 0;
};

// What a column reads from one cell: a grid layout's width rules of its item.
struct WidthRules {
    int hint = 0;
    int least = 0;
    int most = 0;
    bool grows = false;
    bool empty = true;
};

WidthRules widthRulesOf(QWidget* cell) {
    const QWidgetItem item(cell);
    // A hidden cell takes no part in its column, as in a grid.
    if (item.isEmpty())
        return {};
    return {item.sizeHint().width(), item.minimumSize().width(), item.maximumSize().width(),
            bool(item.expandingDirections() & Qt::Horizontal), false};
}

int cellHeight(QWidget* cell, int width) {
    const QWidgetItem item(cell);
    if (item.isEmpty())
        return 0;
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

// One column's rules over all its cells, handed to a one-line grid that shares the width out.
class ColumnItem : public QLayoutItem {
public:
    // The start of a grid's column: its least width and, unless it shares the width, its most.
    void begin(bool shares, int leastWidth) {
        rules_ =
            WidthRules{leastWidth, leastWidth, shares ? QLAYOUTSIZE_MAX : leastWidth, false, true};
    }
    // A grid's fold of one more cell into its column.
    void add(const WidthRules& cell) {
        if (cell.empty)
            return;
        rules_.hint = qMax(rules_.hint, cell.hint);
        rules_.least = qMax(rules_.least, cell.least);
        if (rules_.grows) {
            if (cell.grows)
                rules_.most = qMax(rules_.most, cell.most);
        } else if (cell.grows || rules_.empty) {
            rules_.most = cell.most;
        } else {
            rules_.most = qMin(rules_.most, cell.most);
        }
        rules_.grows = rules_.grows || cell.grows;
        rules_.empty = false;
    }

    QSize sizeHint() const override { return QSize(rules_.hint, 0); }
    QSize minimumSize() const override { return QSize(rules_.least, 0); }
    QSize maximumSize() const override { return QSize(rules_.most, QLAYOUTSIZE_MAX); }
    Qt::Orientations expandingDirections() const override {
        return rules_.grows ? Qt::Horizontal : Qt::Orientations();
    }
    bool isEmpty() const override { return rules_.empty; }
    void setGeometry(const QRect& r) override { rect_ = r; }
    QRect geometry() const override { return rect_; }

private:
    WidthRules rules_;
    QRect rect_;
};

// The frame with the rounded outline; the view inside is clipped to it.
class TableFrame : public QWidget {
public:
    explicit TableFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(kTableLine), kLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
    }
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

} // namespace

// --- the model: the owner's keys, its texts read when asked ------------------------------------

class QVTable::Model : public QAbstractTableModel {
public:
    explicit Model(QVTable* table) : QAbstractTableModel(table), table_(table) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(keys_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : table_->columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= keys_.size() ||
            (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return table_->rows_.text ? table_->rows_.text(keys_[index.row()], index.column())
                                  : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The rows have no header of their own: the hidden one says nothing.
        if (orientation != Qt::Horizontal || section < 0 || section >= table_->columnCount())
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return table_->headerName(section);
        if (role == Qt::AccessibleDescriptionRole && table_->sortColumn_ == section)
            return table_->ascending_ ? t().accessibility.sorted_ascending()
                                      : t().accessibility.sorted_descending();
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    const QStringList& keys() const { return keys_; }
    int rowOf(const QString& key) const { return rowOf_.value(key, -1); }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }
    void headersChanged() {
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
    void reset(const QVTableKeys& keys) {
        beginResetModel();
        keys_ = keys.keys_;
        rowOf_ = keys.rowOf_;
        endResetModel();
    }
    // To the new keys in steps a view follows: the rows that went, then the order of those that
    // stay, then the rows that came. `reorder`: the staying rows take the new order too.
    void moveTo(const QStringList& keys, bool reorder) {
        QSet<QString> wanted(keys.begin(), keys.end());
        for (int last = int(keys_.size()) - 1; last >= 0;) {
            if (wanted.contains(keys_[last])) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !wanted.contains(keys_[first - 1]))
                --first;
            beginRemoveRows({}, first, last);
            keys_.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }
        reindex();
        if (reorder) {
            QStringList staying;
            for (const QString& k : keys)
                if (rowOf_.contains(k))
                    staying.append(k);
            if (staying != keys_)
                reorderTo(staying);
        }
        for (int at = 0; at < keys.size();) {
            if (rowOf_.contains(keys[at])) {
                ++at;
                continue;
            }
            int end = at;
            while (end + 1 < keys.size() && !rowOf_.contains(keys[end + 1]))
                ++end;
            beginInsertRows({}, at, end);
            for (int i = at; i <= end; ++i)
                keys_.insert(i, keys[i]);
            reindex();
            endInsertRows();
            at = end + 1;
        }
    }

    // The same keys in another order, in one step a view follows.
    void reorderTo(const QStringList& keys) {
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        const QStringList old = keys_;
        keys_ = keys;
        reindex();
        QModelIndexList after;
        for (const QModelIndex& i : before)
            after.append(this->index(rowOf_.value(old[i.row()]), i.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

private:
    void reindex() {
        rowOf_.clear();
        rowOf_.reserve(keys_.size());
        for (int i = 0; i < keys_.size(); ++i)
            rowOf_.insert(keys_[i], i);
    }
    QVTable* table_;
    QStringList keys_;
    QHash<QString, int> rowOf_;
};

// --- the proxy: the sort, by each row's place worked out beforehand ----------------------------

class QVTable::Proxy : public QSortFilterProxyModel {
public:
    explicit Proxy(QObject* parent) : QSortFilterProxyModel(parent) { setDynamicSortFilter(false); }
    // Each source row's place in the order being applied.
    std::vector<int> ranks;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const auto l = std::size_t(left.row());
        const auto r = std::size_t(right.row());
        if (l >= ranks.size() || r >= ranks.size())
            return l < r;
        return ranks[l] < ranks[r];
    }
};

// A sort being worked out over several turns: the rows as shown when it began and their texts.
struct QVTable::SortRun {
    quint64 generation = 0;
    int column = 0;
    bool ascending = true;
    std::vector<int> shown;
    std::vector<QString> texts; // by source row
    std::vector<int> ranks;
};

// --- the cells: nothing painted under the widgets, which take the whole cell
// ----------------------

class QVTable::Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
};

// A data cell's box: a text label of its own or the owner's widget, with the cell's padding.
class QVTable::CellBox : public QWidget {
public:
    CellBox(QVTable* table, QString key, int side) : table_(table), key_(std::move(key)) {
        setObjectName(QStringLiteral("QVTable.cell"));
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(side, kCellPadding, side, kCellPadding);
        box->setSpacing(0);
    }
    void setContent(QWidget* content) {
        content_ = content;
        content->setParent(this);
        static_cast<QBoxLayout*>(layout())->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
        content->show();
    }
    void setText(const QString& text) {
        if (!label_) {
            label_ = qv::styledLabel(bodySmall());
            setContent(label_);
        }
        if (label_->text() != text)
            label_->setText(text);
    }
    QLabel* label() const { return label_; }
    QWidget* content() const { return content_; }
    const QString& key() const { return key_; }
    // A shared column's box keeps its content's least width (up to kFlexLeast) as its own, also
    // when the owner changes the content's text in place.
    void setFlex(bool flex) {
        flex_ = flex;
        if (flex_)
            keepLeast();
    }
    void keepLeast() { setMinimumWidth(qMin(minimumSizeHint().width(), kFlexLeast)); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) {
            if (flex_)
                keepLeast();
            table_->scheduleLayout();
        }
        return QWidget::event(e);
    }

private:
    QVTable* table_;
    QString key_;
    QLabel* label_ = nullptr;
    QPointer<QWidget> content_;
    bool flex_ = false;
};

struct QVTable::Shown {
    QList<CellBox*> cells;
    QStringList texts;
};

// --- a header cell: its text and sort arrow (or the owner's control), tappable as a whole ------

class QVTable::HeaderCell : public QWidget {
public:
    HeaderCell(QVTable* table, int column, QWidget* parent)
        : QWidget(parent), table_(table), column_(column) {
        setObjectName(QStringLiteral("QVTable.header"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
        row->setSpacing(0);
        label_ = new HeaderLabel(QString(), this);
        arrow_ = new QVIcon(MaterialIcon::arrowUpward, 12, QColor(kNavy), this);
        row->addWidget(label_, 0, Qt::AlignVCenter);
        row->addStretch(0);
        row->addWidget(arrow_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        arrow_->hide();
    }
    void setText(const QString& text) { label_->setText(text); }
    void setControl(QWidget* control) {
        if (control_ == control)
            return;
        auto* row = static_cast<QBoxLayout*>(layout());
        if (control_)
            row->removeWidget(control_);
        control_ = control;
        qv::setShown(label_, !control);
        if (control) {
            control->setParent(this);
            row->insertWidget(0, control, 0, Qt::AlignVCenter);
            control->show();
        }
    }
    void setSidePadding(int side) {
        layout()->setContentsMargins(side, kCellPadding, side, kCellPadding);
    }
    void setArrow(bool shown, bool up) {
        arrow_->setGlyph(up ? MaterialIcon::arrowUpward : MaterialIcon::arrowDownward);
        qv::setShown(arrow_, shown);
    }
    QVIcon* arrow() const { return arrow_; }
    QWidget* control() const { return control_; }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        pressed_ = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (pressed_ && rect().contains(e->position().toPoint()))
            table_->headerTapped(column_);
        pressed_ = false;
    }

private:
    QVTable* table_;
    int column_;
    HeaderLabel* label_;
    QPointer<QWidget> control_;
    QVIcon* arrow_;
    bool pressed_ = false;
};

// --- the header: one keyboard stop; the arrows pick a column, Space or Enter sorts by it --------

class QVTable::Header : public QHeaderView {
public:
    explicit Header(QVTable* table) : QHeaderView(Qt::Horizontal), table_(table) {
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(0);
        setStretchLastSection(false);
        setSectionsClickable(false);
        setHighlightSections(false);
        setFocusPolicy(Qt::TabFocus);
        qv::focus::follow(this, viewport());
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // Qt's face of a header is a nameless client; the stop is the column it would pick.
        qv::a11y::Traits& a11y = qv::a11y::traits(this);
        a11y.role = QAccessible::ColumnHeader;
        a11y.name = [this] {
            const int column = current_ >= 0 ? current_ : table_->nextSortable(-1, 1);
            return column >= 0 ? table_->headerName(column) : QString();
        };
    }
    QSize sizeHint() const override {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(table_->headerHeight_);
        return s;
    }
    int current() const { return current_; }
    void setCurrent(int column) {
        current_ = column;
        if (column < 0)
            return;
        // The cell in view, as Tab brings a control into view.
        QScrollBar* bar = table_->view()->horizontalScrollBar();
        const int left = sectionPosition(column);
        const int right = left + sectionSize(column);
        if (left < bar->value())
            bar->setValue(left);
        else if (right > bar->value() + viewport()->width())
            bar->setValue(right - viewport()->width());
        announce();
        viewport()->update();
    }
    // Its name on the bus is the picked column's, so that each move is heard.
    void announce() {
        const QString name = current_ >= 0 ? table_->headerName(current_) : QString();
        if (accessibleName() != name)
            setAccessibleName(name);
        const QString description =
            current_ >= 0 && table_->sortColumn_ == current_
                ? (table_->ascending_ ? t().accessibility.sorted_ascending()
                                      : t().accessibility.sorted_descending())
                : QString();
        if (accessibleDescription() != description)
            setAccessibleDescription(description);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        const int h = viewport()->height();
        const int w = qMin(viewport()->width(), length() - offset());
        p.fillRect(QRect(0, 0, w, h), QColor::fromRgba(kTableHeaderBackground));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(kTableLine), kLine));
        p.drawLine(QPointF(0, h), QPointF(w, h));
        for (int c = 0; c + 1 < count(); ++c) {
            const qreal x = sectionViewportPosition(c) + sectionSize(c);
            p.drawLine(QPointF(x, 0), QPointF(x, h));
        }
        if (current_ >= 0 && current_ < count())
            qv::focus::paintRing(
                p, this,
                QRectF(sectionViewportPosition(current_), 0, sectionSize(current_), h)
                    .adjusted(3, 3, -3, -3),
                4);
    }
    void focusInEvent(QFocusEvent* e) override {
        if (current_ < 0 || !table_->sortableAt(current_))
            current_ = table_->nextSortable(-1, 1);
        setCurrent(current_);
        QHeaderView::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        viewport()->update();
        QHeaderView::focusOutEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (current_ < 0 || !table_->sortableAt(current_))
            current_ = table_->nextSortable(-1, 1);
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const int next = table_->nextSortable(current_, e->key() == Qt::Key_Right ? 1 : -1);
            if (next >= 0)
                setCurrent(next);
            e->accept();
            return;
        }
        case Qt::Key_Home:
        case Qt::Key_End: {
            const int next = e->key() == Qt::Key_Home ? table_->nextSortable(-1, 1)
                                                      : table_->nextSortable(count(), -1);
            if (next >= 0)
                setCurrent(next);
            e->accept();
            return;
        }
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current_ >= 0)
                table_->headerTapped(current_);
            e->accept();
            return;
        default:
            e->ignore();
        }
    }
    // The cells draw the header; the view's clicks and drags are not wanted.
    void mousePressEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->ignore(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->ignore(); }

private:
    QVTable* table_;
    int current_ = -1;
};

// --- the view: no cell of its own takes the keyboard; the lines between the cells --------------

class QVTable::View : public QTableView {
public:
    View(QVTable* table, QWidget* parent) : QTableView(parent), table_(table) {
        setFrameShape(QFrame::NoFrame);
        setShowGrid(false);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setTabKeyNavigation(false);
        setCornerButtonEnabled(false);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setAutoScroll(false);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        viewport()->setFocusPolicy(Qt::NoFocus);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setMinimumSectionSize(0);
        verticalHeader()->setDefaultSectionSize(kFirstEstimate);
    }
    // The scroll bars, the header's place and the cells' widgets, now rather than at the next
    // turn: a frame never shows the old places.
    void syncNow() {
        updateGeometries();
        updateEditorGeometries();
    }

protected:
    void scrollContentsBy(int dx, int dy) override {
        QTableView::scrollContentsBy(dx, dy);
        if (dy != 0)
            table_->placeRows();
    }
    void resizeEvent(QResizeEvent* e) override {
        QTableView::resizeEvent(e);
        table_->placeRows();
    }
    // The keys scroll, as in any scrolling area; there is no current cell to move.
    void keyPressEvent(QKeyEvent* e) override { QAbstractScrollArea::keyPressEvent(e); }
    void paintEvent(QPaintEvent* e) override {
        QTableView::paintEvent(e);
        const int rows = model() ? model()->rowCount() : 0;
        const int columns = model() ? model()->columnCount() : 0;
        if (rows == 0 || columns == 0)
            return;
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(kTableLine), kLine));
        const QRect area = e->rect().adjusted(0, -1, 0, 1);
        const int right = qMin(viewport()->width(),
                               columnViewportPosition(columns - 1) + columnWidth(columns - 1));
        const int last = rows - 1;
        // The header's line goes on under it; then one under every row in the painted part.
        if (area.top() <= 1)
            p.drawLine(QPointF(0, 0), QPointF(right, 0));
        int first = rowAt(qMax(0, area.top()));
        if (first < 0)
            first = 0;
        for (int r = first; r <= last; ++r) {
            const int top = rowViewportPosition(r);
            if (top > area.bottom())
                break;
            const qreal y = top + rowHeight(r);
            if (y >= area.top())
                p.drawLine(QPointF(0, y), QPointF(right, y));
        }
        // The column lines run down the whole view, also below the last row; drawn only over the
        // painted part (and a little past it, so that their ends stay out of sight).
        const qreal top = qMax(0, area.top() - 2);
        const qreal end = area.bottom() + 3;
        for (int c = 0; c + 1 < columns; ++c) {
            const qreal x = columnViewportPosition(c) + columnWidth(c);
            p.drawLine(QPointF(x, top), QPointF(x, end));
        }
    }

private:
    QVTable* table_;
};

// --- the table
// ------------------------------------------------------------------------------------

QVTable::QVTable(QMap<int, QVColumnWidth> columnWidths, QWidget* parent)
    : QWidget(parent), widths_(std::move(columnWidths)) {
    setObjectName(QStringLiteral("QVTable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    frame_ = new TableFrame(this);
    frame_->setAutoFillBackground(false);
    outer->addWidget(frame_);
    auto* inner = new QVBoxLayout(frame_);
    inner->setContentsMargins(0, 0, 0, 0);

    model_ = new Model(this);
    proxy_ = new Proxy(this);
    proxy_->setSourceModel(model_);
    view_ = new View(this, frame_);
    header_ = new Header(this);
    view_->setHorizontalHeader(header_);
    view_->setItemDelegate(new Delegate(view_));
    view_->setModel(proxy_);
    inner->addWidget(view_);

    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { followFocus(now); });
    showHeaderState();
    qv::setShown(frame_, false);
}

QVTable::~QVTable() {
    // The widgets go with the view; an owner going at the same time is not told.
    qDeleteAll(shown_);
    // A sort under way on the work thread is waited for.
    sortQueue_.reset();
}

void QVTable::setRowSource(QVTableRows rows) {
    rows_ = std::move(rows);
}

void QVTable::setHeaders(const QStringList& texts) {
    if (texts == headers_)
        return;
    const bool count = texts.size() != headers_.size();
    if (count) {
        for (const QString& key : shown_.keys())
            dropRow(key);
        const QVTableKeys keys(model_->keys());
        headers_ = texts;
        model_->reset(keys);
        while (headerCells_.size() > headers_.size()) {
            delete headerCells_.takeLast();
            headerWidgets_.removeLast();
        }
        while (headerCells_.size() < headers_.size()) {
            auto* cell = new HeaderCell(this, int(headerCells_.size()), header_->viewport());
            cell->setSidePadding(sidePadding_);
            cell->show();
            headerCells_.append(cell);
            headerWidgets_.append(nullptr);
        }
    } else {
        headers_ = texts;
    }
    for (int c = 0; c < headers_.size(); ++c) {
        headerCells_[c]->setText(headers_[c]);
        fitCell(headerCells_[c], c);
    }
    model_->headersChanged();
    showHeaderState();
    qv::setShown(frame_, model_->rowCount() > 0 && !headers_.isEmpty());
    if (count) {
        heightsKnown_ = false;
        placeRows();
        updateGeometry();
    } else {
        scheduleLayout();
    }
}

void QVTable::setHeaderWidget(int column, QWidget* control) {
    if (column < 0 || column >= headerCells_.size())
        return;
    headerWidgets_[column] = control;
    headerCells_[column]->setControl(control);
    // A kit check box without a name of its own selects all rows.
    if (auto* box = qobject_cast<QVToggle*>(control); box && box->accessibleName().isEmpty())
        box->setAccessibleName(t().accessibility.select_all());
    model_->headersChanged();
    scheduleLayout();
}

void QVTable::setColumnWidths(QMap<int, QVColumnWidth> columnWidths) {
    if (columnWidths == widths_)
        return;
    widths_ = std::move(columnWidths);
    for (int c = 0; c < headerCells_.size(); ++c)
        fitCell(headerCells_[c], c);
    for (Shown* s : std::as_const(shown_))
        for (int c = 0; c < s->cells.size(); ++c)
            fitCell(s->cells[c], c);
    scheduleLayout();
}

void QVTable::setCellSidePadding(int px) {
    if (sidePadding_ == px)
        return;
    sidePadding_ = px;
    for (HeaderCell* cell : std::as_const(headerCells_))
        cell->setSidePadding(px);
    for (Shown* s : std::as_const(shown_))
        for (CellBox* box : std::as_const(s->cells))
            box->layout()->setContentsMargins(px, kCellPadding, px, kCellPadding);
    scheduleLayout();
}

QVColumnWidth QVTable::widthOf(int column) const {
    return widths_.value(column, QVColumnWidth::flex(1));
}

void QVTable::fitCell(QWidget* box, int column) const {
    const QVColumnWidth w = widthOf(column);
    QSizePolicy p = box->sizePolicy();
    if (w.kind == QVColumnWidth::Kind::flex) {
        p.setHorizontalPolicy(QSizePolicy::Ignored);
        box->setMinimumWidth(qMin(box->minimumSizeHint().width(), kFlexLeast));
        box->setMaximumWidth(QWIDGETSIZE_MAX);
    } else if (w.kind == QVColumnWidth::Kind::fixed) {
        p.setHorizontalPolicy(QSizePolicy::Fixed);
        box->setFixedWidth(qRound(w.value));
    } else {
        p.setHorizontalPolicy(QSizePolicy::Preferred);
        box->setMinimumWidth(0);
        box->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    box->setSizePolicy(p);
    if (auto* cell = dynamic_cast<CellBox*>(box))
        cell->setFlex(w.kind == QVColumnWidth::Kind::flex);
}

// --- keys and order
// -------------------------------------------------------------------------------

void QVTable::setKeys(const QStringList& keys) {
    applyKeys(keys, false);
}

void QVTable::resetKeys(const QStringList& keys) {
    applyKeys(keys, true);
}

void QVTable::setKeys(const QVTableKeys& keys) {
    applyKeys(keys.keys_, false, &keys);
}

void QVTable::resetKeys(const QVTableKeys& keys) {
    applyKeys(keys.keys_, true, &keys);
}

void QVTable::applyKeys(const QStringList& given, bool fresh, const QVTableKeys* made) {
    const bool ownerOrders = bool(headerTap_);
    const QStringList& now = model_->keys();
    if (!fresh && given == now)
        return;
    // The same keys in another order: the rows stay where they are, unless the owner sorts.
    if (!fresh && given.size() == now.size()) {
        std::vector<char> met(std::size_t(now.size()), 0);
        bool same = true;
        for (const QString& k : given) {
            const int r = model_->rowOf(k);
            if (r < 0 || met[std::size_t(r)]) {
                same = false;
                break;
            }
            met[std::size_t(r)] = 1;
        }
        if (same && !ownerOrders)
            return;
        if (same) {
            // The owner's new order of a long list: one step, not rows going and coming.
            dropSort();
            model_->reorderTo(given);
            placeRows();
            return;
        }
    }
    const bool wasEmpty = now.isEmpty();
    dropSort();
    // While the rows come and go the proxy keeps the owner's order; the sort comes after.
    const bool sorted = sortColumn_.has_value() && !ownerOrders;
    if (sorted)
        proxy_->sort(-1);
    // From nothing there is nothing to keep: one reset costs the view far less than an insert
    // of every row.
    if (fresh || wasEmpty) {
        const QStringList shownKeys = shown_.keys();
        for (const QString& key : shownKeys)
            dropRow(key);
        if (made)
            model_->reset(*made);
        else
            model_->reset(QVTableKeys(given));
    } else {
        // A key given twice is one row.
        QStringList keys;
        keys.reserve(given.size());
        QSet<QString> wanted;
        wanted.reserve(given.size());
        for (const QString& k : given)
            if (!wanted.contains(k)) {
                wanted.insert(k);
                keys.append(k);
            }
        const QStringList shownKeys = shown_.keys();
        for (const QString& key : shownKeys)
            if (!wanted.contains(key))
                dropRow(key);
        model_->moveTo(keys, ownerOrders);
    }
    if (sorted)
        sortNow();
    if (wasEmpty || fresh)
        heightsKnown_ = false;
    qv::setShown(frame_, !model_->keys().isEmpty() && !headers_.isEmpty());
    placeRows();
    updateGeometry();
}

QString QVTable::textOf(const QString& key, int column) const {
    return rows_.text ? rows_.text(key, column) : QString();
}

QStringList QVTable::textsOf(const QString& key) const {
    QStringList texts;
    for (int c = 0; c < columnCount(); ++c)
        texts.append(textOf(key, c));
    return texts;
}

void QVTable::rowsUpdated() {
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        Shown* s = it.value();
        const QStringList texts = textsOf(it.key());
        if (texts == s->texts)
            continue;
        s->texts = texts;
        for (int c = 0; c < s->cells.size(); ++c)
            if (s->cells[c]->label())
                s->cells[c]->setText(texts.value(c));
            else if (QWidget* content = s->cells[c]->content())
                nameControl(content, texts, c);
        if (const int row = model_->rowOf(it.key()); row >= 0)
            model_->rowChanged(row);
    }
}

QStringList QVTable::keysWithWidgets() const {
    QList<QPair<int, QString>> byRow;
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
        byRow.append({proxyRowOf(it.key()), it.key()});
    std::sort(byRow.begin(), byRow.end());
    QStringList keys;
    for (const auto& [row, key] : byRow)
        keys.append(key);
    return keys;
}

void QVTable::onSort(int column) {
    if (sortColumn_ && *sortColumn_ == column)
        ascending_ = !ascending_;
    else
        ascending_ = true;
    sortColumn_ = column;
    if (!headerTap_ && model_->rowCount() > kSortAtOnceUpTo) {
        // The arrow shows the chosen order at once; the rows follow when it is worked out.
        startSort();
        showHeaderState();
        return;
    }
    sortNow();
    showHeaderState();
    placeRows();
}

QString QVTable::sortTextOf(const QString& key, int column) const {
    return rows_.sortText ? rows_.sortText(key, column) : textOf(key, column);
}

std::vector<int> QVTable::shownSourceRows() const {
    const int count = proxy_->rowCount();
    std::vector<int> rows;
    rows.reserve(std::size_t(count));
    for (int r = 0; r < count; ++r)
        rows.push_back(proxy_->mapToSource(proxy_->index(r, 0)).row());
    return rows;
}

void QVTable::sortNow() {
    dropSort();
    if (!sortColumn_ || headerTap_)
        return;
    const int c = *sortColumn_;
    const QStringList& keys = model_->keys();
    // Each row's text once, not at every comparison.
    std::vector<QString> texts;
    texts.reserve(std::size_t(keys.size()));
    for (const QString& key : keys)
        texts.push_back(sortTextOf(key, c));
    applyOrder(c, ascending_, ranksBy(shownSourceRows(), texts, ascending_));
}

void QVTable::applyOrder(int column, bool ascending, std::vector<int> ranks) {
    proxy_->ranks = std::move(ranks);
    proxy_->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    proxy_->ranks = {};
}

void QVTable::startSort() {
    auto run = std::make_shared<SortRun>();
    dropSort();
    run->generation = sortGeneration_;
    run->column = *sortColumn_;
    run->ascending = ascending_;
    run->shown = shownSourceRows();
    run->texts.reserve(std::size_t(model_->rowCount()));
    gatherSortTexts(run);
}

void QVTable::gatherSortTexts(const std::shared_ptr<SortRun>& run) {
    if (run->generation != sortGeneration_)
        return;
    // The owner's texts read its holder, so they are read here, a turn's worth at a time.
    const QStringList& keys = model_->keys();
    const std::size_t count = std::size_t(keys.size());
    QElapsedTimer spent;
    spent.start();
    while (run->texts.size() < count && spent.elapsed() < kGatherMs)
        for (int i = 0; i < 256 && run->texts.size() < count; ++i)
            run->texts.push_back(sortTextOf(keys[qsizetype(run->texts.size())], run->column));
    if (run->texts.size() < count)
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                qv::guard(QStringLiteral("QVTable.sort"), [&] { gatherSortTexts(run); });
            },
            Qt::QueuedConnection);
    else
        qv::spawn(orderElsewhere(run), QStringLiteral("table sort"));
}

QCoro::Task<> QVTable::orderElsewhere(std::shared_ptr<SortRun> run) {
    const QPointer<QVTable> self(this);
    if (!sortQueue_)
        sortQueue_ = std::make_unique<qv::WorkQueue>();
    std::function<void()> job = [run] {
        run->ranks = ranksBy(run->shown, run->texts, run->ascending);
        run->texts = {};
        run->shown = {};
    };
    co_await sortQueue_->run(std::move(job));
    if (!self || run->generation != sortGeneration_)
        co_return;
    applyOrder(run->column, run->ascending, std::move(run->ranks));
    placeRows();
}

void QVTable::setHeaderTapHandler(std::function<void(int)> handler) {
    dropSort();
    headerTap_ = std::move(handler);
}

void QVTable::showOwnerSort(std::optional<int> column, bool ascending) {
    if (sortColumn_ == column && ascending_ == ascending)
        return;
    sortColumn_ = column;
    ascending_ = ascending;
    showHeaderState();
}

void QVTable::setSortableColumns(std::function<bool(int)> sortable) {
    sortable_ = std::move(sortable);
    showHeaderState();
}

bool QVTable::sortableAt(int column) const {
    if (column < 0 || column >= columnCount())
        return false;
    if (sortable_)
        return sortable_(column);
    return !headerWidgets_.value(column) && !headers_.value(column).trimmed().isEmpty();
}

int QVTable::nextSortable(int from, int step) const {
    for (int c = from + step; c >= 0 && c < columnCount(); c += step)
        if (sortableAt(c))
            return c;
    return -1;
}

void QVTable::headerTapped(int column) {
    if (headerTap_)
        qv::guard(QStringLiteral("QVTable.headerTap"), [&] { headerTap_(column); });
    else
        onSort(column);
}

void QVTable::showHeaderState() {
    for (int c = 0; c < headerCells_.size(); ++c)
        headerCells_[c]->setArrow(sortColumn_ && *sortColumn_ == c && !headerTap_, ascending_);
    bool any = false;
    for (int c = 0; c < columnCount() && !any; ++c)
        any = sortableAt(c);
    header_->setFocusPolicy(any ? Qt::TabFocus : Qt::NoFocus);
    header_->announce();
    model_->headersChanged();
}

QString QVTable::headerName(int column) const {
    if (const QString& text = headers_.value(column); !text.trimmed().isEmpty())
        return text;
    if (QWidget* control = headerWidgets_.value(column)) {
        if (!control->accessibleName().isEmpty())
            return control->accessibleName();
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control))
            return face->text(QAccessible::Name);
    }
    return headers_.value(column);
}

// --- the rows in view
// ------------------------------------------------------------------------------

QString QVTable::keyAt(int proxyRow) const {
    const QModelIndex source = proxy_->mapToSource(proxy_->index(proxyRow, 0));
    return source.isValid() ? model_->keys().value(source.row()) : QString();
}

int QVTable::proxyRowOf(const QString& key) const {
    const int row = model_->rowOf(key);
    return row < 0 ? -1 : proxy_->mapFromSource(model_->index(row, 0)).row();
}

QString QVTable::keyOfFocus() const {
    for (QWidget* w = QApplication::focusWidget(); w && w != view_->viewport();
         w = w->parentWidget())
        if (auto* box = dynamic_cast<CellBox*>(w); box && box->parentWidget() == view_->viewport())
            return box->key();
    return {};
}

void QVTable::placeRows() {
    if (placing_)
        return;
    placing_ = true;
    const int count = proxy_->rowCount();
    for (int pass = 0; pass < 4; ++pass) {
        int first = 0;
        int last = count - 1;
        if (count > kAllRowsUpTo) {
            first = qMax(0, view_->rowAt(0));
            last = view_->rowAt(qMax(0, view_->viewport()->height() - 1));
            if (last < 0)
                last = count - 1;
            first = qMax(0, first - kRowsAround);
            last = qMin(count - 1, last + kRowsAround);
        }
        QSet<QString> wanted;
        QList<QPair<QString, int>> toMake;
        for (int r = first; r <= last && !headers_.isEmpty(); ++r) {
            const QString key = keyAt(r);
            wanted.insert(key);
            if (!shown_.contains(key))
                toMake.append({key, r});
        }
        // The row that has the keyboard stays, wherever it has gone.
        if (const QString focused = keyOfFocus(); !focused.isEmpty() && model_->rowOf(focused) >= 0)
            wanted.insert(focused);
        bool changed = false;
        const QStringList shownKeys = shown_.keys();
        for (const QString& key : shownKeys)
            if (!wanted.contains(key)) {
                dropRow(key);
                changed = true;
            }
        for (const auto& [key, row] : toMake) {
            makeRow(key, row);
            changed = true;
            // Until a row of a long list has been measured, the rows in view are guessed from
            // rows of kFirstEstimate: one row is made and measured before the others are picked,
            // so that rows that turn out to be out of view are not made at all.
            if (!heightsKnown_ && count > kAllRowsUpTo)
                break;
        }
        const bool moved = layoutNow();
        if (!changed && !moved)
            break;
    }
    orderFocusChain();
    placing_ = false;
}

void QVTable::makeRow(const QString& key, int proxyRow) {
    auto* s = new Shown;
    QList<QWidget*> widgets = rows_.make ? rows_.make(key) : QList<QWidget*>();
    s->texts = textsOf(key);
    for (int c = 0; c < columnCount(); ++c) {
        auto* box = new CellBox(this, key, sidePadding_);
        if (QWidget* w = widgets.value(c)) {
            box->setContent(w);
            nameControl(w, s->texts, c);
        } else {
            box->setText(s->texts.value(c));
        }
        fitCell(box, c);
        s->cells.append(box);
    }
    for (qsizetype c = columnCount(); c < widgets.size(); ++c)
        delete widgets[c];
    shown_.insert(key, s);
    for (int c = 0; c < s->cells.size(); ++c)
        view_->setIndexWidget(proxy_->index(proxyRow, c), s->cells[c]);
}

void QVTable::nameControl(QWidget* content, const QStringList& texts, int column) {
    // A kit check box that its owner left unnamed is called after the row's first text, anew as
    // the texts change; a name of the owner's stays.
    const char* const kPlaceName = "qv_placeName";
    QString name;
    for (int other = 0; other < texts.size() && name.isEmpty(); ++other)
        if (other != column)
            name = texts[other].trimmed();
    QList<QVToggle*> boxes = content->findChildren<QVToggle*>();
    if (auto* own = qobject_cast<QVToggle*>(content))
        boxes.prepend(own);
    for (QVToggle* box : std::as_const(boxes)) {
        if (!box->accessibleName().isEmpty() &&
            box->accessibleName() != box->property(kPlaceName).toString())
            continue;
        box->setProperty(kPlaceName, name);
        box->setAccessibleName(name);
    }
}

void QVTable::dropRow(const QString& key) {
    Shown* s = shown_.take(key);
    if (!s)
        return;
    const int row = proxyRowOf(key);
    for (int c = 0; c < s->cells.size(); ++c) {
        CellBox* box = s->cells[c];
        box->hide();
        const QModelIndex at = row >= 0 ? proxy_->index(row, c) : QModelIndex();
        if (at.isValid() && view_->indexWidget(at) == box)
            view_->setIndexWidget(at, nullptr);
        else
            box->deleteLater();
    }
    delete s;
    if (rows_.dropped)
        rows_.dropped(key);
}

void QVTable::followFocus(QWidget* now) {
    // Tab into a row out of view (or half in it) brings the control into view; a click does not
    // move what it was aimed at.
    if (!now || !view_->viewport()->isAncestorOf(now) ||
        QApplication::mouseButtons() != Qt::NoButton)
        return;
    const QRect r(now->mapTo(view_->viewport(), QPoint(0, 0)), now->size());
    const QSize area = view_->viewport()->size();
    QScrollBar* v = view_->verticalScrollBar();
    if (r.top() < 0)
        v->setValue(v->value() + r.top());
    else if (r.bottom() >= area.height())
        v->setValue(v->value() + qMin(r.top(), r.bottom() - area.height() + 1));
    QScrollBar* h = view_->horizontalScrollBar();
    if (r.left() < 0)
        h->setValue(h->value() + r.left());
    else if (r.right() >= area.width())
        h->setValue(h->value() + qMin(r.left(), r.right() - area.width() + 1));
}

void QVTable::orderFocusChain() {
    // Tab goes through the table in reading order, from where the table stands among the
    // window's controls: the header's controls, the header, then the rows' controls.
    const auto add = [](QWidget* root, QList<QWidget*>& run) {
        QList<QWidget*> all = root->findChildren<QWidget*>();
        all.prepend(root);
        for (QWidget* w : std::as_const(all))
            if (w->focusPolicy() & Qt::TabFocus)
                run.append(w);
    };
    QList<QWidget*> run;
    for (QWidget* control : std::as_const(headerWidgets_))
        if (control)
            add(control, run);
    if (header_->focusPolicy() & Qt::TabFocus)
        run.append(header_);
    for (const QString& key : keysWithWidgets())
        for (CellBox* box : std::as_const(shown_.value(key)->cells))
            add(box, run);
    if (run.isEmpty())
        return;
    QWidget* before = header_->previousInFocusChain();
    while (before && before != window() &&
           (isAncestorOf(before) || before->focusPolicy() == Qt::NoFocus))
        before = before->previousInFocusChain();
    QWidget* prev = before && before != window() ? before : nullptr;
    for (QWidget* w : std::as_const(run)) {
        if (prev)
            QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

// --- layout
// ---------------------------------------------------------------------------------------

void QVTable::scheduleLayout() {
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

bool QVTable::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest && layoutPending_) {
        layoutPending_ = false;
        placeRows();
    } else if (e->type() == QEvent::Show) {
        // Cells that changed while nothing was shown did not say so.
        scheduleLayout();
    }
    return QWidget::event(e);
}

bool QVTable::layoutNow() {
    layoutPending_ = false;
    if (headers_.isEmpty())
        return false;
    layoutColumns();
    int shift = 0;
    const bool moved = layoutRows(shift);
    view_->syncNow();
    if (shift != 0)
        view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value() + shift);
    updateGeometry();
    return moved;
}

void QVTable::layoutColumns() {
    const int cols = columnCount();
    QList<QVColumnWidth> widths;
    for (int c = 0; c < cols; ++c)
        widths.append(widthOf(c));
    if (!grid_ || widths != gridWidths_) {
        gridWidths_ = widths;
        grid_.reset(new QGridLayout);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setSpacing(0);
        columnItems_.clear();
        for (int c = 0; c < cols; ++c) {
            auto* item = new ColumnItem;
            grid_->addItem(item, 0, c);
            columnItems_.append(item);
            const QVColumnWidth& w = widths[c];
            const bool shares = w.kind == QVColumnWidth::Kind::flex;
            grid_->setColumnStretch(c, shares ? qMax(1, qRound(w.value * 100)) : 0);
            grid_->setColumnMinimumWidth(c, w.kind == QVColumnWidth::Kind::fixed ? qRound(w.value)
                                                                                 : 0);
        }
    }
    // The header first, then the rows in the order shown, as a grid reads its cells.
    for (int c = 0; c < cols; ++c) {
        const QVColumnWidth& w = widths[c];
        auto* item = static_cast<ColumnItem*>(columnItems_[c]);
        item->begin(w.kind == QVColumnWidth::Kind::flex,
                    w.kind == QVColumnWidth::Kind::fixed ? qRound(w.value) : 0);
        item->add(widthRulesOf(headerCells_[c]));
    }
    for (const QString& key : keysWithWidgets()) {
        const Shown* s = shown_.value(key);
        for (int c = 0; c < cols && c < s->cells.size(); ++c)
            static_cast<ColumnItem*>(columnItems_[c])->add(widthRulesOf(s->cells[c]));
    }
    grid_->invalidate();
    const int least = grid_->minimumSize().width();
    contentWidthHint_ = least;
    grid_->setGeometry(QRect(0, 0, qMax(view_->viewport()->width(), least), 0));
    int height = 0;
    for (int c = 0; c < cols; ++c) {
        const int w = columnItems_[c]->geometry().width();
        if (header_->sectionSize(c) != w)
            header_->resizeSection(c, w);
        height = qMax(height, cellHeight(headerCells_[c], w));
    }
    if (height != headerHeight_) {
        headerHeight_ = height;
        header_->updateGeometry();
    }
    for (int c = 0; c < cols; ++c)
        headerCells_[c]->setGeometry(header_->sectionViewportPosition(c), 0,
                                     header_->sectionSize(c), headerHeight_);
}

int QVTable::rowHeight(const Shown& row) const {
    int h = 0;
    for (int c = 0; c < row.cells.size(); ++c)
        h = qMax(h, cellHeight(row.cells[c], header_->sectionSize(c)));
    return h;
}

bool QVTable::layoutRows(int& shift) {
    QHeaderView* rowsHeader = view_->verticalHeader();
    const int firstInView = view_->rowAt(0);
    bool moved = false;
    qint64 sum = 0;
    QList<QPair<int, int>> heights;
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        const int row = proxyRowOf(it.key());
        if (row < 0)
            continue;
        const int h = rowHeight(*it.value());
        heights.append({row, h});
        sum += h;
    }
    if (!heightsKnown_ && !heights.isEmpty()) {
        heightsKnown_ = true;
        // The rows without widgets take the height of those measured until they are measured.
        const int estimate = int(sum / heights.size());
        if (proxy_->rowCount() > heights.size() && estimate != rowsHeader->defaultSectionSize()) {
            // Once per list: a signal per row is not wanted, the view is told below.
            {
                const QSignalBlocker quiet(rowsHeader);
                rowsHeader->setDefaultSectionSize(qMax(1, estimate));
            }
            view_->viewport()->update();
            moved = true;
        }
    }
    for (const auto& [row, h] : std::as_const(heights)) {
        const int old = rowsHeader->sectionSize(row);
        if (old == h)
            continue;
        // A row above the first in view that changes height moves what is in view: the view
        // follows, so that what the user looks at stays put.
        if (firstInView >= 0 && row < firstInView)
            shift += h - old;
        rowsHeader->resizeSection(row, h);
        moved = true;
    }
    return moved;
}

// --- what the owner and tests read
// -------------------------------------------------------------------

QStringList QVTable::displayedKeys() const {
    QStringList keys;
    const int rows = proxy_->rowCount();
    keys.reserve(rows);
    for (int r = 0; r < rows; ++r)
        keys.append(keyAt(r));
    return keys;
}

int QVTable::rowCount() const {
    return model_->rowCount();
}

QString QVTable::displayedText(int displayRow, int column) const {
    return proxy_->index(displayRow, column).data(Qt::DisplayRole).toString();
}

QWidget* QVTable::cellBox(int displayRow, int column) const {
    const QModelIndex at = proxy_->index(displayRow, column);
    return at.isValid() ? view_->indexWidget(at) : nullptr;
}

QWidget* QVTable::headerCell(int column) const {
    return headerCells_.value(column);
}

QTableView* QVTable::view() const {
    return view_;
}

QHeaderView* QVTable::header() const {
    return header_;
}

QRect QVTable::headerSectionRect(int column) const {
    return QRect(header_->sectionViewportPosition(column), 0, header_->sectionSize(column),
                 header_->height());
}

QSize QVTable::sizeHint() const {
    if (headers_.isEmpty() || model_->rowCount() == 0)
        return QSize(0, 0);
    // Its content's width, so that a table given what it asks for shows every column; its
    // content's height up to 24 lines, past which it scrolls.
    const int line = fontMetrics().height();
    const int height = headerHeight_ + view_->verticalHeader()->length();
    return QSize(contentWidthHint_, qMin(height, 24 * line));
}

QSize QVTable::minimumSizeHint() const {
    if (headers_.isEmpty() || model_->rowCount() == 0)
        return QSize(0, 0);
    return view_->minimumSizeHint();
}
