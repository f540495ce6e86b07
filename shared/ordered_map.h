#pragma once
// A map that keeps insertion order: replacing a key keeps its place, removing and inserting again
// moves it to the end. "First" means first inserted. Holders fill some of these with one entry
// per item of a service's list, so a hash index beside the entries finds a key in constant time;
// a removal renumbers only the entries after it.

#include <cstddef>
#include <utility>
#include <vector>

#include <QHash>

namespace qv {

template <class K, class V> class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    V& insertOrAssign(const K& key, V value) {
        if (V* existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        index_.insert(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
        return entries_.back().second;
    }

    // The entries as they stand, in their order, indexed in one pass: a key given again has
    // its last value in its first place, as inserting them one by one would give.
    static OrderedMap fromEntries(std::vector<Entry> entries) {
        OrderedMap map;
        map.index_.reserve(qsizetype(entries.size()));
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto at = map.index_.constFind(entries[i].first);
            if (at != map.index_.cend()) {
                entries[*at].second = std::move(entries[i].second);
                continue;
            }
            map.index_.insert(entries[i].first, kept);
            if (kept != i)
                entries[kept] = std::move(entries[i]);
            ++kept;
        }
        entries.erase(entries.begin() + std::ptrdiff_t(kept), entries.end());
        map.entries_ = std::move(entries);
        return map;
    }

    V* find(const K& key) {
        const auto at = index_.constFind(key);
        return at == index_.cend() ? nullptr : &entries_[*at].second;
    }
    const V* find(const K& key) const { return const_cast<OrderedMap*>(this)->find(key); }
    bool contains(const K& key) const { return index_.contains(key); }

    bool erase(const K& key) {
        const auto at = index_.constFind(key);
        if (at == index_.cend())
            return false;
        erase(entries_.cbegin() + std::ptrdiff_t(*at));
        return true;
    }
    iterator erase(const_iterator it) {
        const std::size_t at = std::size_t(it - entries_.cbegin());
        index_.remove(it->first);
        const iterator next = entries_.erase(it);
        for (std::size_t i = at; i < entries_.size(); ++i)
            index_[entries_[i].first] = i;
        return next;
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    void reserve(std::size_t count) {
        entries_.reserve(count);
        index_.reserve(qsizetype(count));
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The values may change through these; the keys must not, or the index would lose them.
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_)
            out.push_back(e.first);
        return out;
    }

    // Equal entries in the same order make equal indexes.
    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    QHash<K, std::size_t> index_;
};

} // namespace qv
