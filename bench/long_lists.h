#pragma once
// The entries of the long lists the benches read: a destination filter as the service stores it.

#include <string>

#include "shared/json.h"

namespace bench {

// The i-th of a rule's destination filters: TCP to one address of 10.0.0.0/16, any port.
inline Json destinationFilter(int i) {
    return Json{
        {"protocols", {{"protocol", "tcp"}}},
        {"addresses",
         {{"any", false},
          {"values",
           {{{"kind", "value"},
             {"value", "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)}}}}}},
        {"ports", {{"any", true}, {"values", Json::array()}}}};
}

} // namespace bench
