/*
 * Keeps one object per type in creation order, each with the function that destroys it. get() in
 * the header looks for an existing entry and otherwise calls create(), which runs the registered
 * factory or the default maker. reset() walks the entries backwards.
 */
#include "app/providers/support/registry.h"

#include <algorithm>

namespace qv {

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

Registry::~Registry() {
    reset();
}

void* Registry::find(std::type_index key) const {
    for (const Entry& e : entries_)
        if (e.key == key)
            return e.object;
    return nullptr;
}

void Registry::setFactory(std::type_index key, Maker maker) {
    for (auto& f : factories_)
        if (f.first == key) {
            f.second = std::move(maker);
            return;
        }
    factories_.emplace_back(key, std::move(maker));
}

void* Registry::create(std::type_index key, const char* name, Maker fallback) {
    if (resetting_)
        throw std::logic_error(std::string("registry: ") + name + " asked for while resetting");
    // Catches cycles: if A's constructor asks for B and B's asks for A, making_ holds A and B when
    // A is asked for again, and this throws instead of recursing without end.
    if (std::find(making_.begin(), making_.end(), key) != making_.end())
        throw std::logic_error(std::string("registry: ") + name +
                               " needs itself while being made; look it up later, not in a "
                               "constructor");
    // A registered factory wins over the fallback. It is copied, so it stays valid if running it
    // registers further factories and the vector moves.
    Maker maker = std::move(fallback);
    for (const auto& f : factories_)
        if (f.first == key)
            maker = f.second;
    if (!maker)
        throw std::logic_error(std::string("registry: no factory for ") + name);

    making_.push_back(key);
    Made made;
    try {
        made = maker();
    } catch (...) {
        // The key must go on failure too, or a later attempt would be taken for a cycle.
        making_.pop_back();
        throw;
    }
    making_.pop_back();
    // Recorded once made, so that what a constructor looked up outlives it on reset.
    entries_.push_back(Entry{key, made.object, std::move(made.destroy)});
    return made.object;
}

void Registry::reset() {
    resetting_ = true;
    while (!entries_.empty()) {
        // Taken out of the list before it is destroyed, so its destructor can still find older
        // objects but not itself.
        Entry last = std::move(entries_.back());
        entries_.pop_back();
        last.destroy();
    }
    factories_.clear();
    making_.clear();
    resetting_ = false;
}

} // namespace qv
