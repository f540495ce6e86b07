#pragma once
// Pieces the route editors share: the refresh-period menu, the Cancel and Save buttons, the
// divider under the head, and the foot of the form's left column.

#include <functional>

#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QVBoxLayout;
class QVButton;
class QVCheckbox;
class QWidget;

namespace qv {

// A white menu of at most six rows; a choice arrives as the chosen item's text.
QComboBox* refreshPeriodMenu(QWidget* parent, std::function<void(const QString&)> onChosen);

QVButton* editorCancelButton(QWidget* parent, const QString& name, std::function<void()> onPressed);
QVButton* editorSaveButton(QWidget* parent, const QString& name, std::function<void()> onPressed);
// A primary button 30 high with 14 px text, `width` wide: Save, and a page's row of actions.
QVButton* smallPrimaryButton(QWidget* parent, const QString& name, int width,
                             std::function<void()> onPressed);

// The grey line between the editor's head and its form.
QFrame* editorDivider(QWidget* parent);

// The form's left column from the refresh period down: the menu beside its text, the
// start-on-boot box beside its text, a gap, Cancel and Save. Returns the column's box, `width`
// wide, holding `left`.
struct EditorFoot {
    QComboBox* refreshPeriod;
    QLabel* refreshText;
    QVCheckbox* startOnBoot;
    QLabel* startOnBootText;
    int bootSpacing;
    int gapBeforeButtons;
    QVButton* cancel;
    QVButton* save;
};
QWidget* finishEditorColumn(QWidget* content, QVBoxLayout* left, const EditorFoot& foot, int width);

} // namespace qv
