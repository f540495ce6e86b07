/*
 * Builds and fills the parts that route columns are put together from. The builders create widgets
 * mostly without text, and the show functions write the current state and language into them at
 * each refresh, so a head is made once by multiRouteHead and then passed to showMultiRouteHead
 * again and again. The layout helpers only arrange widgets that the caller has made. Choices go
 * back to the caller through callbacks; nothing is stored here.
 */
#include "app/screens/common/column_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/select_dialog.h"
#include "app/utils/platform_access_texts.h"
#include "i18n/translations.h"

namespace qv {

// The link starts without a label; its owner sets one, as ExitChoice does in its refresh.
QVButton* columnLink(QWidget* parent, std::function<void()> onPressed) {
    QVButtonParams p;
    p.width = kFill;
    p.height = 44;
    p.type = QVButtonType::link;
    p.textAlign = QVTextAlign::left;
    p.onPressed = std::move(onPressed);
    return new QVButton(std::move(p), parent);
}

// Adding the box and the text to the layout makes them children of the row, so hiding the row
// hides both. The box stays at the top when the text wraps to several lines.
QWidget* optionRow(QWidget* parent, QVCheckbox* box, QLabel* text) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

// After the append the list contains the current label, so it is not empty and the index found at
// the end is valid. With labels A, B, C and a stored X the menu shows A, B, C, X at index 3; when
// B is current next, X goes and the index is 1.
void showRefreshPeriods(QComboBox* menu, const QString& current) {
    QStringList periods = ruleRefreshLabels();
    if (!periods.contains(current))
        periods.append(current);
    // Count and last item are enough to notice a change as long as the fixed labels stay the same,
    // since an extra label can only stand at the end: X replaced by Y keeps the count but changes
    // the last item.
    if (menu->count() != periods.size() || menu->itemText(menu->count() - 1) != periods.last()) {
        menu->clear();
        menu->addItems(periods);
    }
    menu->setCurrentIndex(int(periods.indexOf(current)));
}

ScrollColumn scrollColumn(QWidget* parent, const QString& name, bool whiteViewport) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    // Tab reaches each control inside and scrolls to it: the area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // Narrower than its content needs, the column scrolls sideways rather than cut it off.
    scroll->setWidgetResizable(true);
    if (whiteViewport) {
        // On the dialog's white, whatever the style paints a scroll area with.
        QPalette white = scroll->viewport()->palette();
        white.setColor(QPalette::Window, Qt::white);
        scroll->viewport()->setPalette(white);
    }
    scroll->viewport()->setAutoFillBackground(whiteViewport);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content; the caller puts its layout on the content,
    // not on the scroll area.
    scroll->setWidget(content);
    return {scroll, content};
}

QVStatusIndicatorState routeIndicatorState(UserRouteStatus status) {
    switch (status) {
    case UserRouteStatus::ROUTE_ACTIVE:
        return QVStatusIndicatorState::active;
    case UserRouteStatus::ROUTE_INACTIVE:
    case UserRouteStatus::MAX_ATTEMPTS_REACHED:
        return QVStatusIndicatorState::inactive;
    // A status not named above also lands here, so a newly added one shows as loading until it
    // gets a case.
    default:
        return QVStatusIndicatorState::loading;
    }
}

// Row 0 is "Automatic" and the countries follow, so a row's index is one more than the country's
// place in the list. With France and Japan, row 2 gives an exit with country Japan and row 0 an
// exit with nothing set.
void selectTargetCountry(QWidget* parent, const QStringList& countries, const QString& shown,
                         std::function<void(QuorvaneNodeConstraint)> onChosen) {
    QStringList items{t().pellatine_access.advanced.automatic()};
    items += countries;
    // This is -1 when the shown text is not among the rows.
    const int highlighted = int(items.indexOf(shown));
    showSelectDialog(
        parent,
        [items, onChosen = std::move(onChosen)](int index) {
            if (index < 0 || index >= items.size())
                return;
            // The whole exit hop is replaced: a node chosen by address or continent goes.
            QuorvaneNodeConstraint exit;
            if (index > 0)
                exit.country = items[index];
            onChosen(exit);
        },
        items, t().pellatine_access.select_target_country(), highlighted);
}

// The stretch gives the free width to the status text, while the indicator keeps its own size.
void addColumnHead(QVBoxLayout* column, QWidget* title, QWidget* indicator, QWidget* status) {
    column->addWidget(title);
    column->addSpacing(20);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    statusRow->addWidget(indicator);
    statusRow->addWidget(status, 1);
    column->addLayout(statusRow);
}

// The fields are read by position where the struct is filled in braces, as in ExitChoice::addTo,
// so their order must match there.
void addColumnTail(QVBoxLayout* column, const ColumnTail& tail) {
    column->addWidget(tail.exitFirst);
    column->addSpacing(2);
    auto* exitRow = new QHBoxLayout;
    exitRow->setSpacing(4);
    exitRow->addWidget(tail.exitSecond);
    exitRow->addWidget(tail.exitCountry, 1);
    column->addLayout(exitRow);
    column->addSpacing(6);
    column->addWidget(tail.selectCountry);
    column->addSpacing(6);
    column->addWidget(tail.connect);
    column->addSpacing(16);
    column->addWidget(tail.options);
    column->addSpacing(12);
    column->addWidget(tail.customization);
    column->addWidget(tail.customize);
}

MultiRouteHead multiRouteHead(QWidget* content, const QString& titleName,
                              std::function<void(bool)> onAutoRetry) {
    MultiRouteHead h;
    h.title = new QLabel(content);
    h.title->setFont(theme::manrope(26, 700));
    setTextColor(h.title, QColor(theme::kNavy));
    h.title->setObjectName(titleName);
    // Made with default parameters: showMultiRouteHead gives it its size, label, type and handler
    // when there is a label to show.
    h.multiRoute = new QVButton(QVButtonParams{}, content);
    h.multiRoute->setObjectName(QStringLiteral("multiRouteButton"));
    h.totalRoutes = styledLabel(theme::bodyLarge(), content);
    h.totalRoutes->setObjectName(QStringLiteral("totalActiveRoutes"));
    // This also caps the minimum width that keepLines sets for the label.
    h.totalRoutes->setMaximumWidth(300);
    h.autoRetry = new QVCheckbox(false, std::move(onAutoRetry), true, content);
    h.autoRetry->setObjectName(QStringLiteral("autoRetryBox"));
    h.autoRetryText = styledLabel(theme::bodySmall(), content);
    return h;
}

// Call it at each change of state or language. The button's parameters are built from defaults
// each time, so a value set elsewhere has to be set here too.
void showMultiRouteHead(const MultiRouteHead& head, const MultiRouteState& state,
                        std::function<void()> onPressed) {
    const bool shown = !state.buttonLabel.isEmpty();
    setShown(head.multiRoute, shown);
    if (shown) {
        QVButtonParams p;
        p.width = 225;
        p.height = 30;
        p.textStyle.size = 14;
        p.label = state.buttonLabel;
        p.type = state.buttonConnects ? QVButtonType::primary : QVButtonType::secondary;
        p.onPressed = std::move(onPressed);
        head.multiRoute->apply(std::move(p));
    }
    const Translations& tr = t();
    // At zero the text is emptied rather than left, so an earlier count does not stay on screen.
    head.totalRoutes->setText(
        state.activeRoutes > 0
            ? tr.anonymisation_platform.total_number_of_active_routes_activeroutes(
                  state.activeRoutes)
            : QString());
    // Measures the text just set, so it has to follow setText.
    keepLines(head.totalRoutes);
    head.autoRetry->setValue(state.autoRetry);
    head.autoRetryText->setText(
        tr.pellatine_access.auto_retry_on_connection_lost_preserve_connectivity_two_lines());
    keepLines(head.autoRetryText);
    nameAfter(head.autoRetry, head.autoRetryText);
}

void keepLines(QLabel* label) {
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // A word-wrapped label would otherwise give up its width to its neighbours a word at a time.
    label->setMinimumWidth(qMin(widest + 2, label->maximumWidth()));
}

} // namespace qv
