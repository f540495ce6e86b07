#pragma once
// Enumerations that travel by name. An enum E with values 0..N-1 in index order specialises
// EnumNames<E> with its wire names; the helpers below do the rest.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "shared/json.h"

template <class E> struct EnumNames; // static constexpr std::array<std::string_view, N> names{...};

template <class E> constexpr std::size_t enumCount() {
    return EnumNames<E>::names.size();
}

template <class E> constexpr std::string_view enumName(E value) {
    const auto i = static_cast<std::size_t>(value);
    return i < EnumNames<E>::names.size() ? EnumNames<E>::names[i] : std::string_view("?");
}

template <class E> QString enumQName(E value) {
    const auto n = enumName(value);
    return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
}

// Exact, case-sensitive match.
template <class E> std::optional<E> enumFromName(std::string_view name) {
    for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i)
        if (EnumNames<E>::names[i] == name)
            return static_cast<E>(i);
    return std::nullopt;
}

template <class E> std::optional<E> enumFromName(const QString& name) {
    const std::string s = name.toStdString();
    return enumFromName<E>(std::string_view(s));
}

// Match that ignores ASCII case.
template <class E> std::optional<E> enumFromNameCi(std::string_view name) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i) {
        const auto n = EnumNames<E>::names[i];
        if (n.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < n.size() && same; ++k)
            same = lower(n[k]) == lower(name[k]);
        if (same)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Exact match or NoElementError naming what was being read.
template <class E> E enumFromNameOrThrow(std::string_view name, const char* what) {
    if (auto v = enumFromName<E>(name))
        return *v;
    throw NoElementError(std::string("no ") + what + " named \"" + std::string(name) + "\"");
}

// Reads object[key], which must be text naming a value exactly.
template <class E> E reqEnum(const Json& object, const char* key) {
    const std::string text = json::reqText(object, key).toStdString();
    return enumFromNameOrThrow<E>(text, key);
}
