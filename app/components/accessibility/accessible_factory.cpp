#include "app/components/accessibility/accessible_factory.h"

#include <QAccessibleWidget>
#include <QWidget>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/accessibility/secret_text.h"
#include "i18n/translations.h"

namespace qv::a11y {

namespace {

// The map is a picture of the nodes in use; its markers are drawn, not controls.
class MapAccessible : public QAccessibleWidget {
public:
    explicit MapAccessible(QWidget* map) : QAccessibleWidget(map, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return t().accessibility.map_of_the_nodes_in_use();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("QVMap"))
        return new MapAccessible(widget);
    return interfaceFor(widget);
}

} // namespace

void installFactory() {
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(kitFactory);
    installSecretTextFilter();
}

} // namespace qv::a11y
