/*
 * Lays out one route's figures and services as rows in a scroll area, with a close button below
 * that stays in place. Everything is built in the constructor from the entry and the current
 * language, and neither is followed afterwards. Only the content widget is kept, because the size
 * hint asks its layout for the height the rows need.
 */
#include "app/screens/logs/traffic_log_detail_dialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_chip.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/logs/log_view_parts.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

// A plain widget does not fill its background by itself, so the line shows only through the auto
// fill and the palette's Window colour.
QWidget* rule(QWidget* parent) {
    auto* r = new QWidget(parent);
    r->setFixedHeight(1);
    r->setAutoFillBackground(true);
    QPalette pal = r->palette();
    pal.setColor(QPalette::Window, QColor(logs::kRuleColor));
    r->setPalette(pal);
    return r;
}

} // namespace

// The content starts without a parent and goes to the scroll area once its rows are complete. The
// entry is read only in here and no reference to it is kept.
TrafficLogDetailDialog::TrafficLogDetailDialog(const GroupedRouteEntry& entry, QWidget* parent)
    : QWidget(parent), content_(new QWidget()) {
    setObjectName(QStringLiteral("trafficRouteDetails"));
    const auto& a = t().audit_log;
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(24, 0, 24, 8);
    col->setSpacing(0);
    // Adds one label and value pair plus the gap below it. The fixed 120 px put all values at the
    // same left edge, and the label is aligned to the top so that it stays beside the first line
    // of a value that wraps. The value's object name contains the translated label and so differs
    // from language to language.
    auto row = [&](const QString& label, const QString& value) {
        auto* line = new QHBoxLayout();
        line->setSpacing(8);
        QLabel* l = qv::styledLabel(manropeStyle(12, 700, kNavy), content_, qv::Wrap::none);
        l->setText(label + QLatin1Char(':'));
        l->setFixedWidth(120);
        QLabel* v = qv::styledLabel(manropeStyle(12, 400, kNavy), content_, qv::Wrap::none);
        v->setObjectName(QStringLiteral("trafficDetail-") + label);
        v->setText(value);
        v->setWordWrap(true);
        qv::selectableByMouse(v);
        line->addWidget(l, 0, Qt::AlignTop);
        line->addWidget(v, 1);
        col->addLayout(line);
        col->addSpacing(8);
    };
    const std::int64_t span = entry.endTime - entry.startTime;
    row(a.route_uuid(), entry.routeUuid);
    row(a.route_id(), QString::number(entry.routeId));
    row(a.public_ip(), entry.vantrel);
    row(a.start_time(), traffic_log::formatTimestamp(entry.startTime));
    row(a.end_time(), traffic_log::formatTimestamp(entry.endTime));
    row(a.duration(), traffic_log::formatDuration(span));
    col->addWidget(rule(content_));
    col->addSpacing(8);
    row(a.download(), traffic_log::formatBytes(entry.totalDownload));
    row(a.upload(), traffic_log::formatBytes(entry.totalUpload));
    // The total is summed here from the two figures above it, so the three rows agree before
    // rounding for display.
    row(a.total(), traffic_log::formatBytes(entry.totalDownload + entry.totalUpload));
    col->addWidget(rule(content_));
    col->addSpacing(8);
    QLabel* visited = qv::styledLabel(manropeStyle(12, 700, kNavy), content_, qv::Wrap::none);
    visited->setText(a.services_visited() + QLatin1Char(':'));
    col->addWidget(visited);
    col->addSpacing(6);
    // With no services the loop below adds nothing, and this line stands alone under the heading.
    if (entry.visitedServices.empty()) {
        QLabel* none = qv::styledLabel(manropeStyle(12, 400, kGrey), content_, qv::Wrap::none);
        none->setObjectName(QStringLiteral("noServicesVisited"));
        none->setText(a.no_services_visited());
        col->addWidget(none);
    }
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    // One line for each service, in the container's order. The name takes the stretch, which moves
    // the chip with the count to the right edge.
    for (const auto& [service, count] : entry.visitedServices) {
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        line->addWidget(new QVIcon(MaterialIcon::fiberManualRecord, 8, QColor(kGrey), content_));
        QLabel* name = qv::styledLabel(manropeStyle(12, 400, kNavy), content_, qv::Wrap::none);
        name->setFont(mono);
        name->setText(service);
        line->addWidget(name, 1);
        auto* chip =
            new QVChip(QVChip::tinted(QColor(logs::kPurple), std::nullopt,
                                      QString::number(count) + QLatin1Char(' ') + a.visits()),
                       content_);
        chip->setObjectName(QStringLiteral("visits-") + service);
        line->addWidget(chip);
        col->addLayout(line);
    }
    // Takes up the spare height when the area is taller than the rows, which would otherwise be
    // spread apart.
    col->addStretch(1);

    QScrollArea* scroll = logs::verticalScroll(content_, this);

    auto* close = new QVButton(QVButtonParams{}, this);
    close->setObjectName(QStringLiteral("trafficDetailsClose"));
    QVButtonParams c;
    c.label = a.close();
    c.type = QVButtonType::link;
    c.height = 40;
    // The content is built before it has a parent and holds no pointer to its modal, so the search
    // upwards happens at the press. It closes the nearest modal around it and does nothing when
    // there is none.
    c.onPressed = [this] {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* modal = qobject_cast<QVModal*>(w)) {
                modal->closeModal();
                return;
            }
    };
    close->apply(std::move(c));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(8);
    outer->addWidget(scroll, 1);
    auto* actions = new QHBoxLayout();
    actions->setContentsMargins(24, 0, 24, 0);
    actions->addStretch(1);
    actions->addWidget(close);
    outer->addLayout(actions);
}

// The values wrap, so the height depends on the width and has to be asked for 600 px. The 64 px
// cover what lies below the content: a gap of 8, the button's 40 and a bottom margin of 12 make
// 60. Rows of 400 px thus give a hint of 464.
QSize TrafficLogDetailDialog::sizeHint() const {
    return QSize(kWidth, content_->layout()->totalHeightForWidth(kWidth) + 64);
}

// The entry needs to live only for this call, as the title and the rows are turned into text at
// once. The caller may therefore pass one from a list that a later load replaces. Without a modal
// host nothing is created and null comes back.
QVModal* showTrafficRouteDetails(QWidget* caller, const GroupedRouteEntry& entry) {
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    auto* modal = new QVModal(t().audit_log.route_route_details(entry.routeId),
                              new TrafficLogDetailDialog(entry));
    modal->setObjectName(QStringLiteral("trafficRouteDetailsModal"));
    return host->open(modal);
}
