// Route events on the platform rules table repaint the row of the rule whose route changed and
// nothing else; a notification that changes nothing repaints no row.
#include <QSet>

#include "tests/screens/platform_access_support.h"

namespace {

// The rules whose row had a widget painted: every row's widgets are named "rule-KEY-...".
class PaintedRules : public QObject {
public:
    PaintedRules() { qApp->installEventFilter(this); }
    ~PaintedRules() override { qApp->removeEventFilter(this); }
    QSet<QString> keys;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint)
            return false;
        for (QObject* p = o; p; p = p->parent())
            if (p->objectName().startsWith(QLatin1String("rule-"))) {
                keys.insert(p->objectName().section(QLatin1Char('-'), 1, 1));
                break;
            }
        return false;
    }
};

class PlatformTableRows : public qvtest::PlatformAccessScreenTest {};

} // namespace

TEST_F(PlatformTableRows, ARouteEventRepaintsOnlyTheRowOfItsRule) {
    PlatformAccessPanel* panel = showPanel();
    const std::int64_t id = connectRule(1);
    const int made = panel->rulesTable()->rowsMade();
    const struct {
        const char* what;
        std::function<void()> act;
        QSet<QString> painted;
        const char* status; // rule 1's, afterwards
    } cases[] = {
        {"a notification that changes nothing",
         [&] { platform().clearCheckBox(); },
         {},
         "Connected"},
        {"rule 1's route stops",
         [&] { engine->setRouteStatus(id, QStringLiteral("PENDING_STOP")); },
         {"1"},
         "Disconnecting..."},
        {"and is active again",
         [&] { engine->setRouteStatus(id, QStringLiteral("ROUTE_ACTIVE")); },
         {"1"},
         "Connected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PaintedRules painted;
        c.act();
        settle();
        EXPECT_EQ(painted.keys, c.painted);
        EXPECT_EQ(textOf(row(1, "status")), c.status);
        EXPECT_EQ(textOf(row(2, "status")), "Disconnected");
    }
    EXPECT_EQ(panel->rulesTable()->rowsMade(), made) << "no row was made again";
}
