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
