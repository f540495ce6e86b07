#include "app/screens/common/refresh_on_change.h"

#include <QMetaObject>

#include "runtime/async.h"

namespace qv {

RefreshOnChange::RefreshOnChange(QObject* view, std::function<void()> refresh)
    : QObject(view), refresh_(std::move(refresh)) {
    setObjectName(QStringLiteral("refreshOnChange"));
}

RefreshOnChange& RefreshOnChange::watchLocale() {
    connect(&LocaleSettings::instance(), &LocaleSettings::localeApplied, this,
            &RefreshOnChange::schedule);
    return *this;
}

void RefreshOnChange::schedule() {
    if (std::exchange(pending_, true))
        return;
    // A queued call to ourselves, not a timer: one turn of the loop is exactly this, and it
    // does not wait for the (virtual) clock. A view that is gone by then takes it with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            qv::guard(QStringLiteral("view refresh"), refresh_);
        },
        Qt::QueuedConnection);
}

RefreshOnChange* RefreshOnChange::of(QObject* view) {
    return view ? view->findChild<RefreshOnChange*>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

} // namespace qv
