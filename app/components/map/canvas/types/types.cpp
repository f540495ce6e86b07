/*
 * Names gesture kinds as text; a value outside the enum gives "GestureType.unknown".
 */
#include "app/components/map/canvas/types/types.h"

QString gestureTypeText(GestureType type) {
    switch (type) {
    case GestureType::onTapUp:
        return QStringLiteral("GestureType.onTapUp");
    }
    return QStringLiteral("GestureType.unknown");
}
