#pragma once
// The object type of our JSON values: members in the order they came, looked up by a linear
// search, as the library's ordered map does; but the keys are not const, so when the list grows
// its members are moved, not copied deeply (a big member first made a reply parse 3.5x slower).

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
    : std::vector<std::pair<Key, T>, typename std::allocator_traits<
                                         Allocator>::template rebind_alloc<std::pair<Key, T>>> {
    using key_type = Key;
    using mapped_type = T;
    using Container = std::vector<
        std::pair<Key, T>,
        typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    // Transparent: a member is found by a const char* or a string_view without a copy.
    using key_compare = std::equal_to<>;

    JsonObject() noexcept(noexcept(Container())) : Container{} {}
    explicit JsonObject(const typename Container::allocator_type& alloc) : Container(alloc) {}
    template <class It> JsonObject(It first, It last) : Container{} { insert(first, last); }
    JsonObject(std::initializer_list<value_type> init) : Container{} {
        insert(init.begin(), init.end());
    }

    // Any text the key compares with, but never an iterator (that is the other erase).
    template <class K> static constexpr bool isKey = requires(const Key& a, const K& b) {
        { a == b } -> std::convertible_to<bool>;
    };

    template <class K, class V>
    requires isKey<std::remove_cvref_t<K>> std::pair<iterator, bool> emplace(K&& key, V&& value) {
        if (auto it = find(key); it != this->end())
            return {it, false};
        Container::emplace_back(std::forward<K>(key), std::forward<V>(value));
        return {std::prev(this->end()), true};
    }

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
        Container::erase(it);
        return 1;
    }
    iterator erase(iterator pos) { return Container::erase(pos); }
    iterator erase(iterator first, iterator last) { return Container::erase(first, last); }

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
        if constexpr (std::is_convertible_v<const K&, std::string_view> &&
                      std::is_convertible_v<const Key&, std::string_view>) {
            // The length once, and compared first: a record reads each of its dozen fields by
            // name, and a list holds 100,000 records.
            const std::string_view wanted(key);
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
};

} // namespace qv
