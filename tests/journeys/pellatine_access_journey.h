#pragma once
// Steps of the journeys on the pages with a node choice (Pellatine Access, the Lumivoss gateway).
#include "tests/journeys/journey_fixture.h"

#include <cstdint>
#include <optional>
#include <string>

#include "app/components/qv_checkbox.h"
#include "app/components/qv_notice_bar.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"

namespace qvjourney {

using namespace std::chrono_literals;

class PellatineAccessJourney : public qvtest::JourneyTest {
protected:
    // A command whose words are built at run time.
    void command(const QString& line) { JourneyTest::command(line.toUtf8().constData()); }
    using JourneyTest::command;
    // The id of the privacy route the program knows of, -1 when none.
    static std::int64_t privacyRouteId() {
        const std::optional<QuorvaneRoute> route = qv::get<GlobalProvider>().getPrivacyRoute();
        return route ? route->id : -1;
    }
    // Empty when the requests since `from` hold the wanted ones in this order, whatever else was
    // asked between them; else what went wrong.
    std::string missingInOrder(const QStringList& wanted, std::size_t from) const {
        const QStringList all = requests(from);
        qsizetype at = 0;
        for (const QString& r : wanted) {
            at = all.indexOf(r, at);
            if (at < 0)
                return r.toStdString() + " missing or out of order in " +
                       all.join(' ').toStdString();
        }
        return {};
    }
    // As a user waits for the page to have its nodes before choosing among them.
    bool nodesLoaded() {
        return waitUntil([] {
            return !qv::get<PellatineAccessProvider>().getCountryPool(NodeRole::vant).isEmpty();
        });
    }
    // The page's first fetch answered: the service has seen its last request (the options, after
    // the node lists), and the program has taken the answer; a click before it would be undone.
    bool pageLoaded() {
        if (!nodesLoaded())
            return false;
        const bool asked = waitUntil([&] {
            const QStringList r = requests();
            const qsizetype nodes = r.lastIndexOf(QStringLiteral("get_nodes_list"));
            return nodes >= 0 &&
                   r.indexOf(QStringLiteral("get_pel_access_auto_retry"), nodes) > nodes;
        });
        qvtest::pumpUntilIdle(2s);
        clock.settle();
        return asked;
    }
    // A hop's two pickers: the kind, then (after the first has gone) the choice; returns its text.
    QString chooseHop(const char* role, int kind, int row) {
        click(QStringLiteral("node-") + QString::fromLatin1(role));
        if (!find(QStringLiteral("selectDialog")))
            return {};
        click(QStringLiteral("selectRow-%1").arg(kind));
        clock.advance(50ms); // the second picker opens once the first has gone
        const QString name = QStringLiteral("selectRow-%1").arg(row);
        const QString text = textOf(name);
        click(name);
        waitUntil([&] { return !has(QStringLiteral("selectDialog")); });
        return text;
    }
    bool ticked(const char* box) {
        const auto* b = qobject_cast<QVCheckbox*>(find(QString::fromLatin1(box)));
        return b && b->value();
    }
    // Waits until both boxes show these values.
    bool boxesRead(bool autoRetry, bool killSwitch) {
        return waitUntil([&] {
            return ticked("autoRetryBox") == autoRetry && ticked("killSwitchBox") == killSwitch;
        });
    }
    QString notice() const {
        QVNoticeBar* bar = window ? QVNoticeBar::of(window.get()) : nullptr;
        return bar && bar->isShowing() ? bar->message() : QString();
    }
};

} // namespace qvjourney
