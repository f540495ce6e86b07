#pragma once
// JSON builders and checks shared by the record and simulator tests.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shared/json.h"

namespace qvtest {

inline Json J(std::string_view text) {
    return json::parse(text);
}

// read() must throw JsonTypeError naming key; what labels the case in a failure.
template <class F> void expectTypeError(F&& read, const std::string& key, const std::string& what) {
    try {
        read();
        ADD_FAILURE() << what << ": no error";
    } catch (const JsonTypeError& e) {
        EXPECT_EQ(e.key(), key) << what << ": " << e.what();
    }
}

// A node constraint that leaves the choice to the service, and a chain made of five of them.
inline const std::string kAutoText = R"({"country":null,"ip":null,"continent":null})";
inline const Json kAuto{{"country", nullptr}, {"ip", nullptr}, {"continent", nullptr}};
inline const Json kChain{
    {"pu1", kAuto}, {"pu2", kAuto}, {"ps1", kAuto}, {"ps2", kAuto}, {"pr", kAuto}};

} // namespace qvtest
