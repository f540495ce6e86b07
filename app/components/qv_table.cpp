#include "app/components/qv_table.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSet>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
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

QStringList positionKeys(qsizetype count) {
    QStringList keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        keys.append(QString::number(i));
    return keys;
}

QLabel* makeCellLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(bodySmall().font());
    qv::setTextColor(l, QColor(kNavy));
    return l;
}

} // namespace

// --- the grid that draws the lines ---------------------------------------------------------------

class QVDataTable::Grid : public QWidget {
public:
    explicit Grid(QWidget* parent) : QWidget(parent), layout_(new QGridLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
    }
    QGridLayout* grid() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int rows = layout_->rowCount();
        const int cols = layout_->columnCount();
        if (rows == 0 || cols == 0)
            return;
        // Cell rectangles of a grid with wrapping texts are only right in the widgets themselves.
        auto cell = [this](int r, int c) {
            QLayoutItem* item = layout_->itemAtPosition(r, c);
            return item ? item->geometry() : QRect();
        };
        const QRect header = cell(0, 0);
        p.fillRect(QRectF(0, 0, width(), header.bottom() + 1),
                   QColor::fromRgba(kTableHeaderBackground));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(kTableLine), kLine));
        for (int r = 0; r + 1 < rows; ++r) {
            const QRect rc = cell(r, 0);
            if (rc.isNull())
                continue;
            const qreal y = rc.bottom() + 1;
            p.drawLine(QPointF(0, y), QPointF(width(), y));
        }
        for (int c = 0; c + 1 < cols; ++c) {
            const QRect rc = cell(0, c);
            if (rc.isNull())
                continue;
            const qreal x = rc.right() + 1;
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
    }

private:
    QGridLayout* layout_;
};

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
                label_ = makeCellLabel(this);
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
    QGridLayout* g = grid_->grid();
    const int cols = int(headers_.size());
    const int rows = int(rows_.size());
    // Drop slots that no longer exist; their own labels go with them, owners' widgets are judged
    // below with the rest.
    while (headerCells_.size() > cols) {
        HeaderCell* h = headerCells_.takeLast();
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
        for (CellBox* box : cells_.takeLast())
            releaseBox(box);
    }
    for (auto& row : cells_)
        while (row.size() > cols)
            releaseBox(row.takeLast());

    while (headerCells_.size() < cols) {
        auto* h = new HeaderCell(this, int(headerCells_.size()), grid_);
        g->addWidget(h, 0, int(headerCells_.size()));
        headerCells_.append(h);
    }
    while (cells_.size() < rows)
        cells_.append(QList<CellBox*>{});
    for (int r = 0; r < rows; ++r)
        while (cells_[r].size() < cols) {
            auto* box = new CellBox(grid_);
            g->addWidget(box, r + 1, int(cells_[r].size()));
            cells_[r].append(box);
        }

    for (int c = 0; c < cols; ++c) {
        const QVColumnWidth w = widths_.value(c, QVColumnWidth::flex(1));
        g->setColumnStretch(c, w.kind == QVColumnWidth::Kind::flex ? qMax(1, qRound(w.value * 100))
                                                                   : 0);
        g->setColumnMinimumWidth(c, w.kind == QVColumnWidth::Kind::fixed ? qRound(w.value) : 0);
    }
    for (int c = cols; c < g->columnCount(); ++c) {
        g->setColumnStretch(c, 0);
        g->setColumnMinimumWidth(c, 0);
    }
    // Rows keep their own height; what the view has beyond them stays empty under the last.
    for (int r = 0; r < g->rowCount(); ++r)
        g->setRowStretch(r, 0);
    g->setRowStretch(rows + 1, 1);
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
    for (QWidget* w : used)
        still.append(w);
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
    grid_->updateGeometry();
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
