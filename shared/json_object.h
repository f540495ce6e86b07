#pragma once
// The object type of our JSON values: members in the order they came; but the keys are not const,
// so when the list grows its members are moved, not copied deeply (a big member first made a reply
// parse 3.5x slower). A key is found by a linear search while the object is small, as a record of
// a dozen fields is; past kIndexFrom members a hash index of the keys is kept beside them, since a
// reply keyed by id holds thousands, and a search per member made reading it quadratic.
// The members are changed only through this type, which keeps the index in step; a key is never
// changed in place.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

template <class Key, class T, class IgnoredLess = void,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct JsonObject
    : private std::vector<
          std::pair<Key, T>,
          typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>> {
    using key_type = Key;
    using mapped_type = T;
    using Container = std::vector<
        std::pair<Key, T>,
        typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using reverse_iterator = typename Container::reverse_iterator;
    using const_reverse_iterator = typename Container::const_reverse_iterator;
    using size_type = typename Container::size_type;
    using difference_type = typename Container::difference_type;
    using value_type = typename Container::value_type;
    using reference = typename Container::reference;
    using const_reference = typename Container::const_reference;
    using allocator_type = typename Container::allocator_type;
    // Transparent: a member is found by a const char* or a string_view without a copy.
    using key_compare = std::equal_to<>;

    static constexpr size_type kIndexFrom = 32;

    using Container::back;
    using Container::begin;
    using Container::capacity;
    using Container::cbegin;
    using Container::cend;
    using Container::crbegin;
    using Container::crend;
    using Container::empty;
    using Container::end;
    using Container::front;
    using Container::max_size;
    using Container::rbegin;
    using Container::rend;
    using Container::reserve;
    using Container::size;

    JsonObject() noexcept(noexcept(Container())) : Container{} {}
    explicit JsonObject(const allocator_type& alloc) : Container(alloc) {}
    template <class It> JsonObject(It first, It last) : Container{} { insert(first, last); }
    JsonObject(std::initializer_list<value_type> init) : Container{} {
        insert(init.begin(), init.end());
    }
    JsonObject(const JsonObject& other)
        : Container(other),
          index_(other.index_ ? std::make_unique<Index>(*other.index_) : nullptr) {}
    JsonObject(JsonObject&& other) noexcept
        : Container(std::move(other)), index_(std::move(other.index_)) {
        other.Container::clear();
    }
    JsonObject& operator=(const JsonObject& other) {
        if (this != &other) {
            Container::operator=(other);
            index_ = other.index_ ? std::make_unique<Index>(*other.index_) : nullptr;
        }
        return *this;
    }
    JsonObject& operator=(JsonObject&& other) noexcept {
        if (this != &other) {
            Container::operator=(std::move(other));
            index_ = std::move(other.index_);
            other.Container::clear();
        }
        return *this;
    }
    ~JsonObject() = default;

    // Any text the key compares with, but never an iterator (that is the other erase).
    template <class K> static constexpr bool isKey = requires(const Key& a, const K& b) {
        { a == b } -> std::convertible_to<bool>;
    };

    template <class K, class V>
    requires isKey<std::remove_cvref_t<K>> std::pair<iterator, bool> emplace(K&& key, V&& value) {
        if (auto it = find(key); it != this->end())
            return {it, false};
        Container::emplace_back(std::forward<K>(key), std::forward<V>(value));
        appended();
        return {std::prev(this->end()), true};
    }

    // A member appended without the search for its key; a key given again is found at its first
    // place, as before.
    template <class... Args> reference emplace_back(Args&&... args) {
        Container::emplace_back(std::forward<Args>(args)...);
        appended();
        return this->back();
    }
    void push_back(const value_type& value) { emplace_back(value); }
    void push_back(value_type&& value) { emplace_back(std::move(value)); }

    template <class K>
    requires isKey<std::remove_cvref_t<K>> T& operator[](K&& key) {
        return emplace(std::forward<K>(key), T{}).first->second;
    }
    template <class K>
    requires isKey<K>
    const T& operator[](const K& key) const { return at(key); }

    template <class K>
    requires isKey<K> T& at(const K& key) {
        if (auto it = find(key); it != this->end())
            return it->second;
        throw std::out_of_range("key not found");
    }
    template <class K>
    requires isKey<K>
    const T& at(const K& key) const {
        if (auto it = find(key); it != this->end())
            return it->second;
        throw std::out_of_range("key not found");
    }

    template <class K>
    requires isKey<K> size_type erase(const K& key) {
        auto it = find(key);
        if (it == this->end())
            return 0;
        erase(it);
        return 1;
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last) {
        const difference_type at = first - this->begin();
        Container::erase(first, last);
        // The members after them have moved up; a removal costs the move of all that follow
        // anyway.
        reindex();
        return this->begin() + at;
    }
    void clear() noexcept {
        Container::clear();
        index_.reset();
    }

    template <class K>
    requires isKey<K> size_type count(const K& key)
    const { return find(key) == this->end() ? 0 : 1; }

    template <class K>
    requires isKey<K> iterator find(const K& key) {
        return this->begin() + (std::as_const(*this).find(key) - this->cbegin());
    }
    template <class K>
    requires isKey<K> const_iterator find(const K& key)
    const {
        if constexpr (isText<K>) {
            const std::string_view wanted(key);
            if (index_)
                return this->cbegin() + difference_type(index_->find(members(), wanted));
            // The length once, and compared first: a record reads each of its dozen fields by
            // name, and a list holds 100,000 records.
            for (auto it = this->begin(); it != this->end(); ++it)
                if (std::string_view(it->first) == wanted)
                    return it;
        } else {
            for (auto it = this->begin(); it != this->end(); ++it)
                if (it->first == key)
                    return it;
        }
        return this->end();
    }

    std::pair<iterator, bool> insert(value_type&& value) {
        return emplace(std::move(value.first), std::move(value.second));
    }
    std::pair<iterator, bool> insert(const value_type& value) {
        return emplace(value.first, value.second);
    }
    template <class It>
    requires std::is_convertible_v<typename std::iterator_traits<It>::iterator_category,
                                   std::input_iterator_tag>
    void insert(It first, It last) {
        for (; first != last; ++first)
            emplace(first->first, first->second);
    }

    friend bool operator==(const JsonObject& a, const JsonObject& b) {
        return static_cast<const Container&>(a) == static_cast<const Container&>(b);
    }
    friend auto operator<=>(const JsonObject& a, const JsonObject& b) {
        return static_cast<const Container&>(a) <=> static_cast<const Container&>(b);
    }

private:
    template <class K>
    static constexpr bool isText = std::is_convertible_v<const K&, std::string_view>&&
        std::is_convertible_v<const Key&, std::string_view>;

    // Open addressing over the members' places (each plus one; zero is free), at most half full.
    // Only the first member of a key is in it, as only the first is ever found.
    class Index {
    public:
        static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

        explicit Index(const Container& members) {
            std::size_t places = 64;
            while (places < 2 * members.size())
                places *= 2;
            slots_.assign(places, 0);
            for (std::size_t i = 0; i < members.size(); ++i)
                add(members, i);
        }
        // Where the key is, or the number of members.
        std::size_t find(const Container& members, std::string_view key) const {
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t s = hash(key) & mask;; s = (s + 1) & mask) {
                const std::uint32_t slot = slots_[s];
                if (slot == 0)
                    return members.size();
                if (std::string_view(members[slot - 1].first) == key)
                    return slot - 1;
            }
        }
        // Member i, unless its key is at an earlier place. False when the index is too full to
        // take it.
        bool add(const Container& members, std::size_t i) {
            if (2 * (used_ + 1) > slots_.size())
                return false;
            const std::string_view key(members[i].first);
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t s = hash(key) & mask;; s = (s + 1) & mask) {
                const std::uint32_t slot = slots_[s];
                if (slot == 0) {
                    slots_[s] = std::uint32_t(i + 1);
                    ++used_;
                    return true;
                }
                if (std::string_view(members[slot - 1].first) == key)
                    return true;
            }
        }

    private:
        std::vector<std::uint32_t> slots_;
        std::size_t used_ = 0;
    };

    const Container& members() const { return *this; }
    void appended() {
        if constexpr (isText<Key>) {
            if (index_ ? !index_->add(members(), this->size() - 1) : this->size() > kIndexFrom)
                index_ = std::make_unique<Index>(members());
        }
    }
    void reindex() {
        index_.reset();
        if constexpr (isText<Key>)
            if (this->size() > kIndexFrom)
                index_ = std::make_unique<Index>(members());
    }

    std::unique_ptr<Index> index_;
};

} // namespace qv
