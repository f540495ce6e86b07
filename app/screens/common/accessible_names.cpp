/*
 * Sets accessible names through one function that compares before it writes, whether the name
 * comes from the caller, from a label or from a dialog's title.
 */
#include "app/screens/common/accessible_names.h"

#include <QLabel>

#include "app/components/qv_modal.h"

namespace qv {

void nameControl(QWidget* control, const QString& name) {
    if (control->accessibleName() != name)
        control->setAccessibleName(name);
}

// The text is copied, not followed: after a change of the label's text this has to be called
// again.
void nameAfter(QWidget* control, QLabel* label) {
    if (label->buddy() != control)
        label->setBuddy(control);
    nameControl(control, label->text());
}

// The search starts at the content itself and stops at the nearest dialog above it; content
// outside a dialog is left without effect.
void nameDialogOf(QWidget* content, const QString& title) {
    for (QWidget* w = content; w; w = w->parentWidget())
        if (auto* modal = qobject_cast<QVModal*>(w)) {
            nameControl(modal, title);
            return;
        }
}

} // namespace qv
