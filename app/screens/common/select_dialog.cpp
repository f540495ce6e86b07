#include "app/screens/common/select_dialog.h"

#include <memory>

#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/keyboard_tap.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/growing_rows.h"
#include "app/screens/common/hover_container.h"
#include "runtime/logger.h"

using namespace qv::theme;

namespace {

constexpr int kBodyWidth = 316;
constexpr int kBodyHeight = 381;
constexpr int kSideMargin = 10;
constexpr int kEndGap = 20;
constexpr int kTextPadding = 10;

} // namespace

QWidget* selectTextRow(const QString& text, bool marked) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(manrope(14, 600));
    label->setContentsMargins(kTextPadding, kTextPadding, kTextPadding, kTextPadding);
    qv::setTextColor(label, QColor(marked ? kToolkitBlue : kNavy));
    label->setText(text);
    return label;
}

QVModal* showSelectDialogRows(QWidget* parent, std::function<void(int)> onSelect, int count,
                              SelectRowBuilder rowBuilder, int selectedIndex,
                              const QString& title) {
    QVModalHost* host = QVModalHost::of(parent);
    if (!host) {
        logger().warning(QStringLiteral("A list picker was asked for outside the main window"));
        return nullptr;
    }
    auto* body = new QWidget;
    body->setFixedSize(kBodyWidth, kBodyHeight);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    bodyLayout->setSpacing(0);
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("selectDialog.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from row to row and scrolls to each; the area itself gives the keyboard nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The rows sit on the dialog's white, whatever the style paints a scroll area with.
    QPalette white = scroll->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    scroll->viewport()->setPalette(white);
    scroll->viewport()->setAutoFillBackground(true);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    scroll->setWidget(column);
    bodyLayout->addWidget(scroll);

    auto* modal = new QVModal(title, body);
    modal->setObjectName(QStringLiteral("selectDialog"));
    const QPointer<QVModal> guard(modal);
    qv::a11y::Traits& list = qv::a11y::traits(column);
    list.role = QAccessible::List;
    list.name = [guard] { return guard ? guard->title() : QString(); };
    auto choose = std::make_shared<std::function<void(int)>>(std::move(onSelect));
    rows->addSpacing(kEndGap);
    rows->addStretch(1);
    // A list of 100,000 nodes gets its rows as it is scrolled.
    auto made = std::make_shared<QList<QWidget*>>();
    auto arrows = std::make_shared<QPointer<QObject>>();
    const auto makeRows = [=](int upTo) {
        const int from = int(made->size());
        for (int i = from; i < std::min(upTo, count); ++i) {
            auto* row = new HoverContainer(
                rowBuilder(i, i == selectedIndex),
                [guard, choose, i] {
                    // The choice first: the caller reacts while the dialog is still there.
                    if (*choose)
                        (*choose)(i);
                    if (guard)
                        guard->closeModal();
                },
                column);
            row->setObjectName(QStringLiteral("selectRow-%1").arg(i));
            row->setSelectedWhen([i, selectedIndex] { return i == selectedIndex; });
            rows->insertWidget(i, row);
            made->append(row);
        }
        qv::chainTabOrder(*made, from);
        // Up and Down run through every row made so far.
        delete *arrows;
        *arrows = qv::moveByArrows(*made, false);
    };
    auto* growing = new qv::GrowingRows(scroll, makeRows);
    growing->setLength(count, true);
    makeRows(growing->limit());
    host->open(modal);
    return modal;
}

QVModal* showSelectDialog(QWidget* parent, std::function<void(int)> onSelect, QStringList items,
                          const QString& title, int selectedIndex) {
    return showSelectDialogGeneric<QString>(
        parent, std::move(onSelect), std::move(items),
        [](const QString& text, bool marked) { return selectTextRow(text, marked); }, selectedIndex,
        title);
}
