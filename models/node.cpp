/*
 * Parses a node into the fields the program works with and keeps the source document as compact
 * text, from which toJson restores it. The pool factory sorts the service's three node lists into
 * their roles purely by position.
 */
#include "models/node.h"

#include <stdexcept>
#include <string>

QuorvaneNode QuorvaneNode::fromJson(const Json& json) {
    json::asObject(json, "node");
    QuorvaneNode n;
    n.id = json::reqText(json, "_id");
    n.address = json::reqText(json, "address");
    n.masterCompatible = json::reqBool(json, "masterCompatible");
    // The flag sits one level down, as {"status": {"active": true}}, so both the object and the
    // flag must be present.
    n.active = json::reqBool(json::reqObject(json, "status"), "active");
    const Json& location = json::reqObject(json, "location");
    n.country = json::reqText(location, "country");
    n.continent = json::reqText(location, "continent");
    // A coordinate written as an integer is still that number.
    n.lat = json::reqFloat(location, "lat");
    n.lng = json::reqFloat(location, "lng");
    n.rawData = json::dumpBytes(json);
    return n;
}

Json QuorvaneNode::toJson() const {
    // A node from emptyNode() never had a document, and empty text is not valid JSON to parse.
    if (rawData.isEmpty())
        return Json::object();
    // Fields changed after fromJson do not show up here, since the result comes from the stored
    // text alone.
    return json::parse(std::string_view(rawData.constData(), std::size_t(rawData.size())));
}

QString QuorvaneNode::toString() const {
    Json j = Json::object();
    j["id"] = json::fromQ(id);
    j["address"] = json::fromQ(address);
    j["master"] = masterCompatible;
    j["active"] = active;
    j["country"] = json::fromQ(country);
    j["continent"] = json::fromQ(continent);
    return json::kvText(j);
}

QuorvaneNodePool
QuorvaneNodePool::getPoolFromRPC(const std::vector<std::vector<QuorvaneNode>>& lists) {
    // Fewer than three lists would be indexed out of bounds below; lists beyond the third are
    // ignored.
    if (lists.size() < 3)
        throw std::invalid_argument("a node pool needs three node lists, got " +
                                    std::to_string(lists.size()));
    return QuorvaneNodePool{lists[0], lists[1], lists[2]};
}
