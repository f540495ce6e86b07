/*
 * Caches the JSON text of values under their addresses, with a copy of each value to detect
 * changes. textOf() fills the cache on demand, and prepare() fills it ahead of time.
 */
#include "tools/service_sim/sim_view_texts.h"

#include <thread>

#include "tools/service_sim/sim_json_text.h"

namespace qv::sim {

ViewTexts::Entry ViewTexts::make(const Json& value) {
    auto text = std::make_shared<QString>();
    appendJsonText(*text, value);
    return Entry{value, std::move(text)};
}

std::shared_ptr<const QString> ViewTexts::textOf(const Json& value) {
    auto it = entries_.find(&value);
    // The address alone proves nothing, since the value there may have been changed in place.
    if (it != entries_.end() && sameJson(it->second.madeFrom, value))
        return it->second.text;
    Entry made = make(value);
    auto text = made.text;
    entries_.insert_or_assign(&value, std::move(made));
    return text;
}

void ViewTexts::prepare(const std::vector<const Json*>& values) {
    std::vector<Entry> made(values.size());
    {
        // Each worker writes only its own slot, and leaving this block joins them all, so entries_
        // is touched by the calling thread alone.
        std::vector<std::jthread> workers;
        workers.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            workers.emplace_back([&made, &values, i] { made[i] = make(*values[i]); });
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        entries_.insert_or_assign(values[i], std::move(made[i]));
}

} // namespace qv::sim
