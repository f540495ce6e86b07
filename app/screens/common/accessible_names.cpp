#include "app/screens/common/accessible_names.h"

#include <QLabel>

namespace qv {

void nameControl(QWidget* control, const QString& name) {
    if (control->accessibleName() != name)
        control->setAccessibleName(name);
}

void nameAfter(QWidget* control, QLabel* label) {
    if (label->buddy() != control)
        label->setBuddy(control);
    nameControl(control, label->text());
}

} // namespace qv
