/*
 * Turns a list of Qt strings into a JSON array in the same order; an empty list gives [], not
 * null.
 */
#include "shared/procedures/procedure.h"

namespace procedures {
Json texts(const QStringList& items) {
    Json list = Json::array();
    for (const auto& item : items)
        list.push_back(json::fromQ(item));
    return list;
}
} // namespace procedures
