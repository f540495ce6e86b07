#include "app/screens/pellatine_access/pellatine_access_page.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/layout_2_columns.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/page_refresh.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/pellatine_access/pellatine_access_map.h"
#include "app/screens/pellatine_access/pellatine_access_panel.h"
#include "runtime/async.h"
#include "runtime/freed_memory.h"

PellatineAccessPage::PellatineAccessPage(PellatineAccessProvider& access, GlobalProvider& global,
                                         PageRefreshProvider& periods, AppRouterProvider& router,
                                         QWidget* parent)
    : QWidget(parent), access_(access), left_(new PellatineAccessPanel(access, global, router)),
      map_(new PellatineAccessMap(access, global)),
      columns_(new Layout2Columns(left_, map_, 380, this)) {
    setObjectName(QStringLiteral("pellatineAccessPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(columns_);

    qv::PageRefreshOptions o;
    o.route = AppRoute::pellatineAccess;
    o.fetch = [&access] { return access.fetchData(); };
    o.onSuccess = [this] {
        setErrorText(std::nullopt);
        // The node lists just read leave their replies' room free; once the page has taken them
        // in, that room goes back to the system. The trim holds every arena of the allocator,
        // so it waits for the map's markers.
        map_->afterMarkers([] { qv::returnFreedMemorySoon(); });
    };
    o.onError = [this](std::exception_ptr) { setErrorText(qv::ErrorView::unknownError()); };
    o.clearReadyState = [holder = QPointer<PellatineAccessProvider>(&access)] {
        if (holder)
            qv::spawn(holder->clearReadyState(), QStringLiteral("access clear ready state"));
    };
    new qv::PageRefresh(this, periods, router, std::move(o));

    auto* watcher = new qv::RefreshOnChange(this, [this] { relayout(); });
    watcher->watch(access_);
    relayout();
}

bool PellatineAccessPage::showsMap() const {
    return columns_->isSplit();
}

void PellatineAccessPage::setErrorText(std::optional<QString> text) {
    left_->setErrorText(std::move(text));
}

void PellatineAccessPage::relayout() {
    columns_->setSplit(access_.screenBigEnoughForMap());
}

void PellatineAccessPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The layout follows the window's width, which the holder reads through its window port.
    if (QWidget* w = window(); w != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = w;
        w->installEventFilter(this);
    }
    relayout();
}

bool PellatineAccessPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
        relayout();
        left_->scheduleRefresh(); // the map toggle's label follows the width
    }
    return QWidget::eventFilter(watched, event);
}
