#pragma once
// A rule table that shows only what the service keeps.

#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shared/ordered_map.h"

namespace RuleTable {

// Puts the rule into the table at once (notifying) and sends it. When the service refuses, the
// table takes back its earlier rule, or drops the new one, unless the entry changed meanwhile;
// the error goes on to the caller.
template <class Key, class Rule>
QCoro::Task<> saveOrUndo(qv::OrderedMap<Key, Rule>& rules, Key key, Rule rule,
                         std::function<QCoro::Task<>()> send, std::function<void()> notify) {
    std::optional<Rule> before;
    if (const Rule* existing = rules.find(key))
        before = *existing;
    rules.insertOrAssign(key, rule);
    notify();
    std::exception_ptr failure;
    try {
        co_await send();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const Rule* now = rules.find(key);
    if (now && *now == rule) {
        if (before)
            rules.insertOrAssign(key, *before);
        else
            rules.erase(key);
        notify();
    }
    std::rethrow_exception(failure);
}

} // namespace RuleTable
