#pragma once
// The texts of the lists the service answers as it keeps them, each made once per change of its
// list: answering an unchanged list of 30 M characters is then a copy, not a walk through its
// 100,000 entries. A change is seen by comparing the list with the copy its text was made from,
// so a list changed by any hand (a handler, a scenario, a test holding a reference) is never
// answered from an old text.

#include <memory>
#include <unordered_map>
#include <vector>

#include <QString>

#include "shared/json.h"

namespace qv::sim {

class ViewTexts {
public:
    std::shared_ptr<const QString> textOf(const Json& value);
    // Makes the texts of these values now, side by side on threads of their own; nothing may
    // change them meanwhile.
    void prepare(const std::vector<const Json*>& values);

private:
    struct Entry {
        Json madeFrom;
        std::shared_ptr<const QString> text;
    };
    static Entry make(const Json& value);

    std::unordered_map<const Json*, Entry> entries_;
};

} // namespace qv::sim
