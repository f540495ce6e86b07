// The rule table's save-or-undo: what the table shows after the service accepts or refuses a
// save, including an edit that lands while the save is on its way.
#include <gtest/gtest.h>

#include <QString>

#include "app/providers/support/rule_table.h"
#include "runtime/completer.h"
#include "shared/errors.h"
#include "tests/support/run_task.h"

namespace {

using Rules = qv::OrderedMap<int, QString>;

// One save and its outcome: before is the table at the start, rule is saved under key, and refused
// chooses the service's answer.
struct SaveCase {
    const char* name;
    Rules before;
    int key;
    QString rule;
    bool refused;
    // Runs while the save is on its way.
    std::function<void(Rules&)> meanwhile;
    Rules after;
    // One for showing the new rule at once, and a second only when a refusal really changes the
    // table back.
    int notifications;
};

Rules rules(std::initializer_list<std::pair<int, const char*>> entries) {
    Rules out;
    for (const auto& [key, rule] : entries)
        out.insertOrAssign(key, QString::fromLatin1(rule));
    return out;
}

TEST(RuleTable, SaveOrUndoShowsOnlyWhatTheServiceKeeps) {
    // The last two cases are the delicate ones. In the first, "a" becomes "c", the user makes it
    // "d", and then the refusal arrives: the entry no longer holds "c", so "d" stays and nothing
    // is notified. A removed entry must likewise not come back.
    const SaveCase cases[] = {
        {"new_rule_kept", rules({{1, "a"}}), 2, "b", false, nullptr, rules({{1, "a"}, {2, "b"}}),
         1},
        {"edit_kept", rules({{1, "a"}, {2, "b"}}), 1, "c", false, nullptr,
         rules({{1, "c"}, {2, "b"}}), 1},
        {"new_rule_refused_goes", rules({{1, "a"}}), 2, "b", true, nullptr, rules({{1, "a"}}), 2},
        {"edit_refused_gives_the_earlier_rule_back", rules({{1, "a"}, {2, "b"}}), 1, "c", true,
         nullptr, rules({{1, "a"}, {2, "b"}}), 2},
        {"edit_made_meanwhile_survives_the_refusal", rules({{1, "a"}}), 1, "c", true,
         [](Rules& r) { r.insertOrAssign(1, QStringLiteral("d")); }, rules({{1, "d"}}), 1},
        {"entry_removed_meanwhile_stays_removed", rules({{1, "a"}, {2, "b"}}), 1, "c", true,
         [](Rules& r) { r.erase(1); }, rules({{2, "b"}}), 1},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The save and the change made meanwhile work on this same map, so it has to outlive the
        // task.
        Rules table = c.before;
        int notified = 0;
        qv::Completer<bool> answer;
        // The send hangs on the completer until the test answers. Its captures live in this
        // object, which therefore stays in scope until the task is done; the copied completer
        // shares its state with the one answered below.
        const std::function<QCoro::Task<>()> send = [answer]() -> QCoro::Task<> {
            co_await answer.wait();
        };
        // Runs up to the wait inside send, so the table is looked at while the save is still open.
        auto saved = qvtest::startTask(
            RuleTable::saveOrUndo<int, QString>(table, c.key, c.rule, send, [&] { ++notified; }));
        // Shown at once, before the service has answered.
        ASSERT_NE(table.find(c.key), nullptr);
        EXPECT_EQ(*table.find(c.key), c.rule);
        EXPECT_EQ(notified, 1);
        if (c.meanwhile)
            c.meanwhile(table);
        if (c.refused)
            answer.fail(std::make_exception_ptr(GeneralError(QStringLiteral("refused"))));
        else
            answer.complete(true);
        // The answer only wakes the task through the event loop, so the table is compared after it
        // has ended.
        ASSERT_TRUE(qvtest::pumpUntil([&] { return saved->done; }));
        // A refusal still reaches the caller as an error, also when there was nothing to undo.
        EXPECT_EQ(saved->threw<GeneralError>(), c.refused) << saved->errorText();
        EXPECT_EQ(table, c.after);
        EXPECT_EQ(notified, c.notifications);
    }
}

} // namespace
