#include "app/components/qv_data_table.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSet>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_toggle.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "i18n/translations.h"
#include "runtime/async.h"

using namespace qv::theme;

namespace {

constexpr int kCellPadding = 8;
// The most a shared (flex) column keeps of its content's least width; past it the content is cut.
constexpr int kFlexLeast = 160;
constexpr qreal kLine = 0.5;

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
        setAccessibleName(text_);
    }
    void setText(const QString& t) {
        if (t == text_)
            return;
        text_ = t;
        setAccessibleName(text_);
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

// Shows `wanted` in a cell's box layout at `index` in place of the current content. The cell's
// own label is hidden, never deleted, while an owner's widget stands in for it.
void placeContent(QBoxLayout* layout, int index, Qt::Alignment alignment,
                  QPointer<QWidget>& content, QWidget* label, QWidget* wanted) {
    if (content == wanted)
        return;
    if (content) {
        layout->removeWidget(content);
        if (content == label)
            content->hide();
    }
    content = wanted;
    content->setParent(layout->parentWidget());
    layout->insertWidget(index, content, 0, alignment);
    content->show();
    if (label && content != label)
        label->hide();
}

// Where a check box sits: in the header it selects all rows, in a row it is called after the
// row's first text.
QString placeNameOf(const QWidget* box) {
    const QWidget* cell = box->parentWidget();
    const QVDataTable* table = nullptr;
    for (const QWidget* w = cell ? cell->parentWidget() : nullptr; w && !table;
         w = w->parentWidget())
        table = qobject_cast<const QVDataTable*>(w);
    if (!table)
        return {};
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->headerCell(c) == cell)
            return t().accessibility.select_all();
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->cellBox(r, c) != cell)
                continue;
            for (int other = 0; other < table->columnCount(); ++other)
                if (const QString text = table->displayedText(r, other).trimmed();
                    other != c && !text.isEmpty())
                    return text;
            return {};
        }
    }
    return {};
}

// A kit check box that its owner put in a cell without a name is named by its place, anew at
// every redraw; a name of the owner's stays.
void nameCellControl(QWidget* control) {
    auto* box = qobject_cast<QVToggle*>(control);
    const char* const kPlaceName = "qv_placeName";
    if (!box || (!box->accessibleName().isEmpty() &&
                 box->accessibleName() != box->property(kPlaceName).toString()))
        return;
    const QString name = placeNameOf(box);
    box->setProperty(kPlaceName, name);
    box->setAccessibleName(name);
}

QStringList positionKeys(qsizetype count) {
    QStringList keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        keys.append(QString::number(i));
    return keys;
}

} // namespace

// --- rows and the body that places them and draws the lines
// ---------------------------------------
//
// Each line of cells (the header and every data row) is a widget of its own that places its cells
// itself. A change inside a cell then costs its own row: the columns are worked out again only
// when a cell's width rules change, and the rows below move only when the row's height changes.
// The columns and heights are those a grid layout of all the cells would give them.

namespace {

// What a column reads from one cell: a grid layout's width rules of its item.
struct WidthRules {
    int hint = 0;
    int least = 0;
    int most = 0;
    bool grows = false;
    bool empty = true;
    bool operator==(const WidthRules&) const = default;
};

WidthRules widthRulesOf(QLayoutItem* item) {
    // A hidden cell takes no part in its column, as in a grid.
    if (item->isEmpty())
        return {};
    return {item->sizeHint().width(), item->minimumSize().width(), item->maximumSize().width(),
            bool(item->expandingDirections() & Qt::Horizontal), false};
}

int cellHeight(QLayoutItem* item, int width) {
    if (item->isEmpty())
        return 0;
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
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
    const WidthRules& rules() const { return rules_; }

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

} // namespace

class QVDataTable::Row : public QWidget {
public:
    Row(Grid* grid);
    ~Row() override {
        // The items speak for the cells, so they go first.
        qDeleteAll(items_);
    }
    void append(QWidget* cell) {
        cells_.append(cell);
        items_.append(new QWidgetItemV2(cell));
        seen_.append(WidthRules{});
        cell->show();
    }
    // The last cell, no longer placed by the row; the caller deletes it.
    QWidget* takeLast() {
        delete items_.takeLast();
        seen_.removeLast();
        return cells_.takeLast();
    }
    int count() const { return int(cells_.size()); }
    QWidget* cell(int c) const { return cells_.value(c); }
    QWidgetItem* item(int c) const { return items_.value(c); }
    // The width rules that the columns were last worked out with.
    WidthRules& seen(int c) { return seen_[c]; }
    int hintHeight() const {
        int h = 0;
        for (QWidgetItem* item : items_)
            h = qMax(h, item->sizeHint().height());
        return h;
    }
    int leastHeight() const {
        int h = 0;
        for (QWidgetItem* item : items_)
            h = qMax(h, item->minimumSize().height());
        return h;
    }
    // The cached sizeHint height, kept with the row's sum.
    int hint = 0;

protected:
    bool event(QEvent* e) override;

private:
    Grid* grid_;
    QList<QWidget*> cells_;
    QList<QWidgetItemV2*> items_;
    QList<WidthRules> seen_;
};

class QVDataTable::Grid : public QWidget {
public:
    explicit Grid(QWidget* parent) : QWidget(parent) {
        QSizePolicy p = sizePolicy();
        p.setHeightForWidth(true); // the rows' texts wrap
        setSizePolicy(p);
        // Growing or shrinking with its rows, it paints only the part that comes into view; a new
        // width places the columns again and paints all.
        setAttribute(Qt::WA_StaticContents);
        header_ = newRow();
    }
    ~Grid() override { delete columns_; }

    Row* header() const { return header_; }
    int rowCount() const { return int(rows_.size()); }
    Row* row(int r) const { return rows_.value(r); }
    Row* addRow() {
        Row* r = newRow();
        rows_.append(r);
        return r;
    }
    // The last row, no longer placed; the caller deletes it.
    Row* takeLastRow() { return rows_.takeLast(); }

    // How the columns share the width: by flex factor, at a fixed width, or at their content's.
    void setColumns(const QList<QVColumnWidth>& widths) {
        if (widths == widths_ && columns_)
            return;
        widths_ = widths;
        delete columns_;
        columns_ = new QGridLayout;
        columns_->setContentsMargins(0, 0, 0, 0);
        columns_->setSpacing(0);
        columnItems_.clear();
        for (int c = 0; c < widths_.size(); ++c) {
            const QVColumnWidth& w = widths_[c];
            auto* item = new ColumnItem;
            columns_->addItem(item, 0, c);
            columnItems_.append(item);
            columns_->setColumnStretch(c, shares(w) ? qMax(1, qRound(w.value * 100)) : 0);
            columns_->setColumnMinimumWidth(c, leastWidth(w));
        }
        markStale();
    }

    // Cells came, went or changed all at once: everything is worked out again.
    void markStale() {
        hintsStale_ = true;
        placeStale_ = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
        updateGeometry();
    }

    // One row's cell changed inside: only that row unless the columns or its height change.
    void rowChanged(Row* row) {
        if (hintsStale_ || placeStale_ || placedWidth_ != width() || !isVisible())
            return; // a full pass is due anyway
        bool rulesChanged = false;
        for (int c = 0; c < row->count(); ++c)
            if (widthRulesOf(row->item(c)) != row->seen(c))
                rulesChanged = true;
        if (rulesChanged) {
            const QList<QRect> before = columnRects_;
            const WidthRules wholeBefore = whole_;
            gatherColumns();
            placeColumns(width());
            if (columnRects_ != before) {
                hintHeight_ = sumHints();
                place();
                updateGeometry();
                return;
            }
            if (whole_ != wholeBefore)
                updateGeometry();
        }
        bool grown = false;
        const int hint = row->hintHeight();
        if (hint != row->hint) {
            hintHeight_ += hint - row->hint;
            row->hint = hint;
            grown = true;
        }
        const int h = rowHeight(row);
        if (h == row->height()) {
            placeCells(row, h);
        } else {
            // The rows under it move; nothing else changes.
            int y = row->y();
            const int from = row == header_ ? 0 : int(rows_.indexOf(row)) + 1;
            for (int i = from; i <= rows_.size(); ++i) {
                Row* r = i == 0 ? header_ : rows_[i - 1];
                const int rh = r == row ? h : r->height();
                if (r == row)
                    placeCells(r, rh);
                r->setGeometry(0, y, width(), rh);
                y += rh;
            }
            placedHeight_ = y;
            hfwWidth_ = -1;
            grown = true;
            update(QRect(0, row->y(), width(), height() - row->y()));
        }
        if (grown)
            updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        auto* self = const_cast<Grid*>(this);
        self->ensureHints();
        if (!placeStale_ && w == placedWidth_)
            return placedHeight_;
        if (w != hfwWidth_) {
            // Asked many times per layout pass for the same width.
            self->placeColumns(w);
            int h = 0;
            for (int i = 0; i <= rows_.size(); ++i)
                h += rowHeight(i == 0 ? header_ : rows_[i - 1]);
            self->hfwWidth_ = w;
            self->hfwHeight_ = h;
            if (placedWidth_ >= 0)
                self->placeColumns(placedWidth_);
        }
        return hfwHeight_;
    }
    QSize sizeHint() const override {
        const_cast<Grid*>(this)->ensureHints();
        return QSize(columns_ ? columns_->sizeHint().width() : 0, hintHeight_);
    }
    QSize minimumSizeHint() const override {
        const_cast<Grid*>(this)->ensureHints();
        int h = 0;
        for (int i = 0; i <= rows_.size(); ++i)
            h += (i == 0 ? header_ : rows_[i - 1])->leastHeight();
        return QSize(columns_ ? columns_->minimumSize().width() : 0, h);
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest && (hintsStale_ || placeStale_)) {
            ensureHints();
            place();
            updateGeometry();
        } else if (e->type() == QEvent::Show) {
            // Cells that changed while nothing was shown did not say so.
            hintsStale_ = true;
            ensureHints();
            place();
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent*) override {
        if (placeStale_ || width() != placedWidth_) {
            ensureHints();
            place();
        }
    }
    void paintEvent(QPaintEvent* e) override {
        if (header_->count() == 0)
            return;
        QPainter p(this);
        const QRect head = header_->cell(0)->geometry();
        p.fillRect(QRectF(0, 0, width(), head.bottom() + 1),
                   QColor::fromRgba(kTableHeaderBackground));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(kTableLine), kLine));
        // A line under the header and under every row; only those in the painted part.
        const QRect area = e->rect().adjusted(0, -1, 0, 1);
        auto lineUnder = [&](Row* r) {
            QWidget* first = r->cell(0);
            if (!first)
                return;
            const qreal y = r->y() + first->geometry().bottom() + 1;
            if (y >= area.top() && y <= area.bottom())
                p.drawLine(QPointF(0, y), QPointF(width(), y));
        };
        lineUnder(header_);
        auto firstInView =
            std::lower_bound(rows_.begin(), rows_.end(), area.top(),
                             [](Row* r, int top) { return r->geometry().bottom() < top; });
        for (auto it = firstInView; it != rows_.end() && (*it)->y() <= area.bottom(); ++it)
            lineUnder(*it);
        // The column lines run the whole height; drawn only over the painted part (and a little
        // past it, so that their ends stay out of sight).
        const qreal top = qMax(0, area.top() - 2);
        const qreal bottom = qMin(height(), area.bottom() + 3);
        for (int c = 0; c + 1 < header_->count(); ++c) {
            const qreal x = header_->cell(c)->geometry().right() + 1;
            p.drawLine(QPointF(x, top), QPointF(x, bottom));
        }
    }

private:
    static bool shares(const QVColumnWidth& w) { return w.kind == QVColumnWidth::Kind::flex; }
    static int leastWidth(const QVColumnWidth& w) {
        return w.kind == QVColumnWidth::Kind::fixed ? qRound(w.value) : 0;
    }
    Row* newRow() {
        auto* r = new Row(this);
        r->show();
        return r;
    }

    void ensureHints() {
        // Hidden, the cells do not report their changes.
        if (!isVisible())
            hintsStale_ = true;
        if (!hintsStale_)
            return;
        hintsStale_ = false;
        gatherColumns();
        hintHeight_ = sumHints();
        hfwWidth_ = -1;
        placeStale_ = true;
    }
    int sumHints() {
        int sum = 0;
        for (int i = 0; i <= rows_.size(); ++i) {
            Row* r = i == 0 ? header_ : rows_[i - 1];
            r->hint = r->hintHeight();
            sum += r->hint;
        }
        return sum;
    }
    // The header first, then the rows in the order shown, as a grid reads its cells.
    void gatherColumns() {
        if (!columns_)
            setColumns(widths_);
        for (int c = 0; c < columnItems_.size(); ++c)
            columnItems_[c]->begin(shares(widths_[c]), leastWidth(widths_[c]));
        for (int i = 0; i <= rows_.size(); ++i) {
            Row* r = i == 0 ? header_ : rows_[i - 1];
            for (int c = 0; c < r->count() && c < columnItems_.size(); ++c) {
                r->seen(c) = widthRulesOf(r->item(c));
                columnItems_[c]->add(r->seen(c));
            }
        }
        columns_->invalidate();
        whole_ = WidthRules{columns_->sizeHint().width(), columns_->minimumSize().width(), 0, false,
                            false};
        hfwWidth_ = -1;
    }
    void placeColumns(int w) {
        columns_->setGeometry(QRect(0, 0, w, 0));
        columnRects_.clear();
        for (ColumnItem* item : columnItems_)
            columnRects_.append(item->geometry());
    }
    int columnWidth(int c) const { return columnRects_.value(c).width(); }
    int rowHeight(Row* r) const {
        int h = 0;
        for (int c = 0; c < r->count() && c < columnRects_.size(); ++c)
            h = qMax(h, cellHeight(r->item(c), columnWidth(c)));
        return h;
    }
    void placeCells(Row* r, int h) {
        for (int c = 0; c < r->count() && c < columnRects_.size(); ++c)
            r->item(c)->setGeometry(QRect(columnRects_[c].x(), 0, columnWidth(c), h));
    }
    void place() {
        placeStale_ = false;
        placeColumns(width());
        int y = 0;
        for (int i = 0; i <= rows_.size(); ++i) {
            Row* r = i == 0 ? header_ : rows_[i - 1];
            const int h = rowHeight(r);
            r->setGeometry(0, y, width(), h);
            placeCells(r, h);
            y += h;
        }
        placedWidth_ = width();
        placedHeight_ = y;
        update();
    }

    Row* header_;
    QList<Row*> rows_;
    QList<QVColumnWidth> widths_;
    QGridLayout* columns_ = nullptr;
    QList<ColumnItem*> columnItems_;
    QList<QRect> columnRects_;
    WidthRules whole_;
    int hintHeight_ = 0;
    bool hintsStale_ = true;
    bool placeStale_ = true;
    int placedWidth_ = -1;
    int placedHeight_ = 0;
    int hfwWidth_ = -1;
    int hfwHeight_ = 0;
};

QVDataTable::Row::Row(Grid* grid) : QWidget(grid), grid_(grid) {
    setObjectName(QStringLiteral("QVDataTable.row"));
}

bool QVDataTable::Row::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest)
        grid_->rowChanged(this);
    return QWidget::event(e);
}

// --- a header cell: tappable as a whole
// -----------------------------------------------------------

class QVDataTable::HeaderCell : public QWidget {
public:
    HeaderCell(QVDataTable* table, int column, QWidget* parent)
        : QWidget(parent), table_(table), column_(column) {
        setObjectName(QStringLiteral("QVDataTable.header"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
        row->setSpacing(0);
        arrow_ = new QVIcon(MaterialIcon::arrowUpward, 12, QColor(kNavy), this);
        row->addStretch(0);
        row->addWidget(arrow_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        arrow_->hide();
    }
    void setContent(const QVTableCell& cell) {
        QWidget* wanted = cell.widget.data();
        if (!wanted) {
            if (!label_) {
                label_ = new HeaderLabel(cell.text, this);
            }
            label_->setText(cell.text);
            wanted = label_;
        }
        placeContent(static_cast<QBoxLayout*>(layout()), 0, Qt::AlignVCenter, content_, label_,
                     wanted);
    }
    void setArrow(bool shown, bool up) {
        arrow_->setGlyph(up ? MaterialIcon::arrowUpward : MaterialIcon::arrowDownward);
        arrow_->setVisible(shown);
    }
    QVIcon* arrow() const { return arrow_; }
    QWidget* content() const { return content_; }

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
    QVDataTable* table_;
    int column_;
    HeaderLabel* label_ = nullptr;
    QPointer<QWidget> content_;
    QVIcon* arrow_;
    bool pressed_ = false;
};

// --- a data cell's box: a text label of its own or the owner's widget
// -------------------------------

class QVDataTable::CellBox : public QWidget {
public:
    explicit CellBox(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("QVDataTable.cell"));
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
        box->setSpacing(0);
    }
    void setContent(const QVTableCell& cell) {
        QWidget* wanted = cell.widget.data();
        if (!wanted) {
            if (!label_)
                label_ = qv::styledLabel(bodySmall(), this);
            if (label_->text() != cell.text)
                label_->setText(cell.text);
            wanted = label_;
        }
        placeContent(static_cast<QBoxLayout*>(layout()), -1, Qt::AlignLeft | Qt::AlignVCenter,
                     content_, label_, wanted);
    }
    QWidget* content() const { return content_; }
    QLabel* label() const { return label_; }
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
        if (e->type() == QEvent::LayoutRequest && flex_)
            keepLeast();
        return QWidget::event(e);
    }

private:
    QLabel* label_ = nullptr;
    QPointer<QWidget> content_;
    bool flex_ = false;
};

// --- the table
// ------------------------------------------------------------------------------------

namespace {

// The frame with the rounded outline; the inner scroll area is clipped to it.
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

// A vertical scroll area that asks for the height of its content.
class ContentScroll : public QScrollArea {
public:
    explicit ContentScroll(QWidget* parent) : QScrollArea(parent) {}
    QSize sizeHint() const override {
        QWidget* w = widget();
        if (!w)
            return QScrollArea::sizeHint();
        const int vw = viewport()->width() > 0 ? viewport()->width() : w->sizeHint().width();
        const int h = w->hasHeightForWidth() ? w->heightForWidth(vw) : w->sizeHint().height();
        return QSize(w->minimumSizeHint().width(), qMax(h, w->sizeHint().height()));
    }
    QSize minimumSizeHint() const override {
        QWidget* w = widget();
        return QSize(w ? w->minimumSizeHint().width() : 0, 0);
    }
};

} // namespace

QVDataTable::QVDataTable(QList<QVTableCell> headers, QList<QVTableRow> rows,
                         QMap<int, QVColumnWidth> columnWidths, QWidget* parent)
    : QWidget(parent), widths_(std::move(columnWidths)) {
    setObjectName(QStringLiteral("QVDataTable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    hscroll_ = new QScrollArea(this);
    // Tab goes to the cells' controls, which scroll into view: the areas are no stops of their
    // own.
    hscroll_->setFocusPolicy(Qt::NoFocus);
    hscroll_->setFrameShape(QFrame::NoFrame);
    hscroll_->setWidgetResizable(true);
    hscroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hscroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    hscroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(hscroll_);

    frame_ = new TableFrame(hscroll_);
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    vscroll_ = new ContentScroll(frame_);
    vscroll_->setFocusPolicy(Qt::NoFocus);
    vscroll_->setFrameShape(QFrame::NoFrame);
    vscroll_->setWidgetResizable(true);
    vscroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vscroll_->viewport()->setAutoFillBackground(false);
    frameLayout->addWidget(vscroll_);
    grid_ = new Grid(vscroll_);
    vscroll_->setWidget(grid_);
    hscroll_->setWidget(frame_);
    // The table is drawn on whatever lies under it.
    grid_->setAutoFillBackground(false);
    frame_->setAutoFillBackground(false);

    headers_ = std::move(headers);
    rows_ = std::move(rows);
    keys_ = positionKeys(rows_.size());
    for (int i = 0; i < rows_.size(); ++i)
        sorted_.append(i);
    rememberOrder();
    render();
}

QVDataTable::~QVDataTable() = default;

void QVDataTable::setHeaders(QList<QVTableCell> headers) {
    headers_ = std::move(headers);
    render();
}

void QVDataTable::setColumnWidths(QMap<int, QVColumnWidth> columnWidths) {
    widths_ = std::move(columnWidths);
    render();
}

void QVDataTable::setRows(QList<QVTableRow> rows, QStringList keys) {
    if (keys.size() != rows.size())
        keys = positionKeys(rows.size());
    QHash<QString, int> indexOf;
    indexOf.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        indexOf.insert(keys[i], i);
    const bool sameKeys = indexOf.size() == keys.size() && keys.size() == shownKeys_.size() &&
                          std::all_of(shownKeys_.begin(), shownKeys_.end(),
                                      [&](const QString& k) { return indexOf.contains(k); });
    rows_ = std::move(rows);
    keys_ = std::move(keys);
    sorted_.clear();
    if (sameKeys) {
        // The remembered order, followed by key: no sort on an ordinary refresh.
        for (const QString& k : shownKeys_)
            sorted_.append(indexOf.value(k));
    } else {
        for (int i = 0; i < rows_.size(); ++i)
            sorted_.append(i);
        if (sortColumn_)
            sortNow();
    }
    rememberOrder();
    render();
}

void QVDataTable::rememberOrder() {
    shownKeys_.clear();
    shownKeys_.reserve(sorted_.size());
    for (int i : sorted_)
        shownKeys_.append(keys_.value(i));
}

void QVDataTable::onSort(int column) {
    if (sortColumn_ && *sortColumn_ == column)
        ascending_ = !ascending_;
    else
        ascending_ = true;
    sortColumn_ = column;
    sortNow();
    rememberOrder();
    render();
}

void QVDataTable::setHeaderTapHandler(std::function<void(int)> handler) {
    headerTap_ = std::move(handler);
}

void QVDataTable::headerTapped(int column) {
    if (headerTap_)
        qv::guard(QStringLiteral("QVDataTable.headerTap"), [&] { headerTap_(column); });
    else
        onSort(column);
}

QString QVDataTable::extractTextFromWidget(const QWidget* w) {
    if (!w)
        return {};
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->textFormat() == Qt::RichText ? QString() : label->text();
    if (qobject_cast<const QAbstractButton*>(w))
        return {};
    QLayout* layout = w->layout();
    if (!layout)
        return {};
    QStringList parts;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* child = layout->itemAt(i)->widget())
            parts.append(extractTextFromWidget(child));
    return parts.join(QLatin1Char(' '));
}

QString QVDataTable::sortTextOf(const QVTableCell& cell) {
    QString t;
    if (cell.hasSortText)
        t = cell.sortText;
    else if (cell.widget)
        t = extractTextFromWidget(cell.widget);
    else
        t = cell.text;
    return t.trimmed().toLower();
}

void QVDataTable::sortNow() {
    if (!sortColumn_)
        return;
    const int c = *sortColumn_;
    QList<QString> keys;
    keys.reserve(rows_.size());
    for (const QVTableRow& row : rows_)
        keys.append(c < row.size() ? sortTextOf(row[c]) : QString());
    const bool asc = ascending_;
    // Stable, so rows with equal texts keep the owner's order.
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [&](int a, int b) { return asc ? keys[a] < keys[b] : keys[b] < keys[a]; });
}

void QVDataTable::rebuildSlots() {
    const int cols = int(headers_.size());
    const int rows = int(rows_.size());
    Row* head = grid_->header();
    // Drop slots that no longer exist; their own labels go with them, owners' widgets are judged
    // below with the rest.
    while (headerCells_.size() > cols) {
        HeaderCell* h = headerCells_.takeLast();
        head->takeLast();
        if (QWidget* content = h->content(); content && content->parent() == h)
            content->setParent(nullptr), content->hide(), owned_.append(content);
        delete h;
    }
    auto releaseBox = [this](CellBox* box) {
        if (QWidget* content = box->content(); content && content != box->label()) {
            content->hide();
            content->setParent(grid_);
        }
        delete box;
    };
    while (cells_.size() > rows) {
        Row* row = grid_->takeLastRow();
        while (row->count() > 0)
            row->takeLast();
        for (CellBox* box : cells_.takeLast())
            releaseBox(box);
        delete row;
    }
    for (int r = 0; r < cells_.size(); ++r)
        while (cells_[r].size() > cols) {
            grid_->row(r)->takeLast();
            releaseBox(cells_[r].takeLast());
        }

    while (headerCells_.size() < cols) {
        auto* h = new HeaderCell(this, int(headerCells_.size()), head);
        head->append(h);
        headerCells_.append(h);
    }
    while (cells_.size() < rows) {
        grid_->addRow();
        cells_.append(QList<CellBox*>{});
    }
    for (int r = 0; r < rows; ++r) {
        Row* row = grid_->row(r);
        while (cells_[r].size() < cols) {
            auto* box = new CellBox(row);
            row->append(box);
            cells_[r].append(box);
        }
    }
    QList<QVColumnWidth> widths;
    for (int c = 0; c < cols; ++c)
        widths.append(widths_.value(c, QVColumnWidth::flex(1)));
    grid_->setColumns(widths);
}

void QVDataTable::render() {
    // An empty table draws nothing, not even its header row.
    const bool empty = headers_.isEmpty() || rows_.isEmpty();
    rebuildSlots();

    QSet<QWidget*> used;
    for (int c = 0; c < headers_.size(); ++c) {
        headerCells_[c]->setContent(headers_[c]);
        headerCells_[c]->setArrow(sortColumn_ && *sortColumn_ == c, ascending_);
        if (headers_[c].widget)
            used.insert(headers_[c].widget);
    }
    for (int r = 0; r < rows_.size(); ++r) {
        const QVTableRow& row = rows_[sorted_.value(r, r)];
        for (int c = 0; c < headers_.size(); ++c) {
            const QVTableCell cell = c < row.size() ? row[c] : QVTableCell();
            cells_[r][c]->setContent(cell);
            if (cell.widget)
                used.insert(cell.widget);
        }
    }
    // Widgets that the owner handed in before and not now are the table's to release.
    QList<QPointer<QWidget>> still;
    for (const QPointer<QWidget>& w : owned_)
        if (w && !used.contains(w))
            w->deleteLater();
    for (QWidget* w : used) {
        still.append(w);
        nameCellControl(w);
    }
    owned_ = still;

    for (int c = 0; c < headers_.size(); ++c) {
        const QVColumnWidth w = widths_.value(c, QVColumnWidth::flex(1));
        auto fit = [&](QWidget* box) {
            QSizePolicy p = box->sizePolicy();
            if (w.kind == QVColumnWidth::Kind::flex) {
                p.setHorizontalPolicy(QSizePolicy::Ignored);
                box->setMinimumWidth(qMin(box->minimumSizeHint().width(), kFlexLeast));
            } else if (w.kind == QVColumnWidth::Kind::fixed) {
                p.setHorizontalPolicy(QSizePolicy::Fixed);
                box->setFixedWidth(qRound(w.value));
            } else {
                p.setHorizontalPolicy(QSizePolicy::Preferred);
            }
            box->setSizePolicy(p);
        };
        headerCells_[c]->layout()->setContentsMargins(sidePadding_, kCellPadding, sidePadding_,
                                                      kCellPadding);
        fit(headerCells_[c]);
        for (auto& row : cells_) {
            row[c]->layout()->setContentsMargins(sidePadding_, kCellPadding, sidePadding_,
                                                 kCellPadding);
            fit(row[c]);
            row[c]->setFlex(w.kind == QVColumnWidth::Kind::flex);
        }
    }

    qv::setShown(hscroll_, !empty);
    grid_->markStale();
    vscroll_->updateGeometry();
    updateGeometry();
    grid_->update();
}

void QVDataTable::setCellSidePadding(int px) {
    if (sidePadding_ == px)
        return;
    sidePadding_ = px;
    render();
}

QWidget* QVDataTable::headerCell(int column) const {
    return headerCells_.value(column);
}

QWidget* QVDataTable::cellBox(int displayRow, int column) const {
    if (displayRow < 0 || displayRow >= cells_.size())
        return nullptr;
    return cells_[displayRow].value(column);
}

QString QVDataTable::displayedText(int displayRow, int column) const {
    auto* box = static_cast<CellBox*>(cellBox(displayRow, column));
    if (!box || !box->content())
        return {};
    if (box->content() == box->label())
        return box->label()->text();
    return extractTextFromWidget(box->content());
}

QSize QVDataTable::sizeHint() const {
    if (headers_.isEmpty() || rows_.isEmpty())
        return QSize(0, 0);
    return QWidget::sizeHint();
}
