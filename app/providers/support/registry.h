#pragma once
// The process-wide state holders and the application object, created on first use. A factory
// registered for a type makes it; a type without one is default-constructed. reset() destroys
// every instance in reverse creation order and forgets the factories, so a test can rebuild the
// whole set from scratch.

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

#include <QString>

namespace qv {

class Registry {
public:
    static Registry& instance();
    ~Registry();

    template <class T> void registerFactory(std::function<std::unique_ptr<T>()> factory) {
        const std::type_index key(typeid(T));
        if (find(key))
            throw std::logic_error(std::string("registry: ") + typeid(T).name() +
                                   " already exists; register its factory before first use");
        setFactory(key, [f = std::move(factory)]() -> Made {
            std::unique_ptr<T> made = f();
            if (!made)
                throw std::logic_error(std::string("registry: factory of ") + typeid(T).name() +
                                       " made nothing");
            T* raw = made.release();
            return {raw, [raw] { delete raw; }};
        });
    }

    // The instance, made now when it does not exist yet.
    template <class T> T& get() {
        const std::type_index key(typeid(T));
        if (void* existing = find(key))
            return *static_cast<T*>(existing);
        return *static_cast<T*>(create(key, typeid(T).name(), defaultMaker<T>()));
    }

    // The instance when it exists, without making it.
    template <class T> T* peek() const { return static_cast<T*>(find(std::type_index(typeid(T)))); }

    void reset();
    std::size_t size() const { return entries_.size(); }

private:
    struct Made {
        void* object;
        std::function<void()> destroy;
    };
    using Maker = std::function<Made()>;
    struct Entry {
        std::type_index key;
        void* object;
        std::function<void()> destroy;
    };

    template <class T> static Maker defaultMaker() {
        if constexpr (std::is_default_constructible_v<T>) {
            return [] {
                T* raw = new T();
                return Made{raw, [raw] { delete raw; }};
            };
        } else {
            return nullptr;
        }
    }

    Registry() = default;
    void* find(std::type_index key) const;
    void* create(std::type_index key, const char* name, Maker fallback);
    void setFactory(std::type_index key, Maker maker);

    std::vector<Entry> entries_; // in creation order
    std::vector<std::pair<std::type_index, Maker>> factories_;
    std::vector<std::type_index> making_;
    bool resetting_ = false;
};

template <class T> T& get() {
    return Registry::instance().get<T>();
}

} // namespace qv
