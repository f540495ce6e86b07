#pragma once
// What every data model record offers: writing itself as JSON.

#include <concepts>

#include "shared/json.h"

// A record that writes itself as JSON. Records are plain value types, so the interface is a
// concept rather than a virtual base: request writers embed them by type.
template <class T>
concept QuorvaneBaseModel = requires(const T& record) {
    { record.toJson() } -> std::convertible_to<Json>;
};
