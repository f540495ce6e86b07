#include "app/screens/common/table_cells.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/accessible_names.h"
#include "i18n/translations.h"

namespace qv {

namespace {

constexpr QRgb kBootMark = 0xFF287CC7;
// What a route column keeps at least: most hops' lines whole, the rest wrapped.
constexpr int kHopLinesLeast = 120;

} // namespace

QLabel* tableCellLabel(QWidget* parent, int px, Qt::Alignment align) {
    return styledLabel(theme::manropeStyle(px), parent, Wrap::words, align | Qt::AlignVCenter);
}

QVElidedLabel* tableElidedLabel(QWidget* parent, int lines, int px) {
    auto* label = new QVElidedLabel(QString(), lines, parent);
    label->setFont(theme::manrope(px));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColor(label, QColor(theme::kNavy));
    return label;
}

void setCellText(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    label->setText(text);
    if (qobject_cast<QVElidedLabel*>(label))
        label->setToolTip(text);
}

void setHopLinesText(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    label->setText(text);
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    label->setMinimumWidth(qMin(widest + 1, kHopLinesLeast));
}

QLabel* tableReferenceLabel(QWidget* parent, const QString& name) {
    QLabel* label = tableCellLabel(parent, 11);
    label->setObjectName(name);
    setTextColor(label, QColor(0xFF757575));
    return label;
}

QWidget* stackedCell(std::initializer_list<QWidget*> lines) {
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addStretch(1);
    for (QWidget* line : lines)
        column->addWidget(line);
    column->addStretch(1);
    return cell;
}

QVButton* tableRowButton(QWidget* parent, const QString& name, int textSize,
                         std::function<void()> onPressed) {
    QVButtonParams p;
    p.width = 125;
    p.height = 30;
    p.textStyle.size = textSize;
    p.onPressed = std::move(onPressed);
    auto* button = new QVButton(std::move(p), parent);
    button->setObjectName(name);
    return button;
}

void applyRowButton(QVButton* button, const QString& label, bool primary, bool enabled) {
    button->setLabel(label);
    button->setButtonType(primary ? QVButtonType::primary : QVButtonType::secondary);
    button->setButtonDisabled(!enabled);
}

QVStatusIndicatorState rowIndicatorState(UserRouteStatus s) {
    if (s == UserRouteStatus::ROUTE_ACTIVE)
        return QVStatusIndicatorState::active;
    if (s == UserRouteStatus::ROUTE_INACTIVE)
        return QVStatusIndicatorState::inactive;
    return QVStatusIndicatorState::loading;
}

void BootMarkCell::set(bool startOnBoot) const {
    setShown(mark, startOnBoot);
    setShown(blank, !startOnBoot);
}

BootMarkCell bootMarkCell(const QString& name) {
    BootMarkCell c;
    c.cell = new QWidget;
    c.cell->setObjectName(name);
    c.mark = new QVIcon(MaterialIcon::check, 30, QColor(kBootMark), c.cell);
    c.blank = tableCellLabel(c.cell);
    c.blank->setText(QString(9, QLatin1Char(' ')));
    auto* row = new QHBoxLayout(c.cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(c.mark, 0, Qt::AlignCenter);
    row->addWidget(c.blank, 0, Qt::AlignCenter);
    return c;
}

QString bootMarkText(bool startOnBoot) {
    return startOnBoot ? t().common.yes() : t().common.no();
}

std::pair<QWidget*, QVCheckbox*> selectCell(const QString& name, std::function<void(bool)> onTick) {
    auto* cell = new QWidget;
    auto* box = new QVCheckbox(false, std::move(onTick), true, cell);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 30, 0, 30);
    column->addWidget(box, 0, Qt::AlignCenter);
    return {cell, box};
}

QVCheckbox* addSelectAllHead(QVTable* table, std::function<void(bool)> onTick) {
    auto* box = new QVCheckbox(false, std::move(onTick));
    box->setObjectName(QStringLiteral("selectAllBox"));
    table->setHeaders({QString()});
    table->setHeaderWidget(0, box);
    return box;
}

void showSelectAllHead(QVTable* table, QVCheckbox* box, const QStringList& texts,
                       bool allSelected) {
    QStringList headers{QString()};
    headers.append(texts);
    table->setHeaders(headers);
    box->setValue(allSelected);
    nameControl(box, t().accessibility.select_all());
}

QVTable* blankRowTable(QWidget* parent) {
    auto* table = new QVTable({}, parent);
    QVTableRows blanks;
    blanks.text = [](const QString&, int) { return QString(9, QLatin1Char(' ')); };
    table->setRowSource(std::move(blanks));
    // Nothing to sort: the header is no keyboard stop.
    table->setSortableColumns([](int) { return false; });
    table->setKeys({QStringLiteral("blank")});
    return table;
}

} // namespace qv
