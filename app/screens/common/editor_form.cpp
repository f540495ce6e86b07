/*
 * Supplies the controls and the lower layout of the route editors' form. An editor makes its menu
 * and buttons here, puts its own fields into a vertical layout, and then hands that layout to
 * finishEditorColumn, which appends the shared rows and wraps the result in a box of fixed width.
 * The buttons come without labels, which the editor sets itself.
 */
#include "app/screens/common/editor_form.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"

namespace qv {

// The menu starts empty; showRefreshPeriods can fill it and choose the current entry.
QComboBox* refreshPeriodMenu(QWidget* parent, std::function<void(const QString&)> onChosen) {
    auto* menu = new QComboBox(parent);
    menu->setObjectName(QStringLiteral("refreshPeriodBox"));
    menu->setFont(theme::manrope(12));
    menu->setView(new QListView(menu));
    menu->setStyleSheet(
        QStringLiteral("QComboBox { background: white; color: black; border: none; padding: 4px; }"
                       "QComboBox QAbstractItemView { background: white; color: black; }"));
    menu->setMaxVisibleItems(6); // a menu at most 150 high
    // This signal comes from a choice by the user and not from setCurrentIndex, so filling the
    // menu or showing a stored value does not call onChosen. With the menu as context, the
    // connection ends when the menu is destroyed.
    QObject::connect(menu, &QComboBox::activated, menu,
                     [menu, onChosen = std::move(onChosen)](int index) {
                         if (index >= 0)
                             onChosen(menu->itemText(index));
                     });
    return menu;
}

QVButton* editorCancelButton(QWidget* parent, const QString& name,
                             std::function<void()> onPressed) {
    QVButtonParams p;
    p.type = QVButtonType::link;
    p.height = 30;
    p.onPressed = std::move(onPressed);
    auto* button = new QVButton(std::move(p), parent);
    button->setObjectName(name);
    return button;
}

// Differs from smallPrimaryButton only in its fixed width of 110.
QVButton* editorSaveButton(QWidget* parent, const QString& name, std::function<void()> onPressed) {
    return smallPrimaryButton(parent, name, 110, std::move(onPressed));
}

// The type is left at the default of QVButtonParams, so a change of that default would change
// these buttons too.
QVButton* smallPrimaryButton(QWidget* parent, const QString& name, int width,
                             std::function<void()> onPressed) {
    QVButtonParams p;
    p.width = width;
    p.height = 30;
    p.textStyle.size = 14;
    p.onPressed = std::move(onPressed);
    auto* button = new QVButton(std::move(p), parent);
    button->setObjectName(name);
    return button;
}

QFrame* editorDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #D0D0D0;"));
    return divider;
}

// Call it once, after the editor's own rows are in the layout, because it appends below them and
// closes the column. The layout must not belong to a widget yet, since the new box takes it over.
QWidget* finishEditorColumn(QWidget* content, QVBoxLayout* left, const EditorFoot& foot,
                            int width) {
    auto* refreshRow = new QHBoxLayout;
    refreshRow->setSpacing(4);
    refreshRow->addWidget(foot.refreshPeriod);
    refreshRow->addWidget(foot.refreshText, 1);
    left->addLayout(refreshRow);
    left->addSpacing(10);
    auto* bootRow = new QHBoxLayout;
    bootRow->setSpacing(foot.bootSpacing);
    bootRow->addWidget(foot.startOnBoot);
    bootRow->addWidget(foot.startOnBootText, 1);
    left->addLayout(bootRow);
    left->addSpacing(foot.gapBeforeButtons);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(foot.cancel);
    buttons->addWidget(foot.save);
    // Takes the free width, so Cancel and Save stay together on the left.
    buttons->addStretch(1);
    left->addLayout(buttons);
    // Takes the free height, so the rows stay at the top when the box is taller than they need.
    left->addStretch(1);
    auto* box = new QWidget(content);
    box->setFixedWidth(width);
    // Widgets already in the layout become children of the box here, whatever parent they were
    // made with.
    box->setLayout(left);
    return box;
}

} // namespace qv
