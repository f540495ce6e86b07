#pragma once
// The network's nodes and their pools.

#include <cstddef>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include "shared/enum_names.h"
#include "shared/json.h"

// The kind of node asked for in get_nodes_list.
enum class QuorvaneNodeCompat { pu, master, vantrel };

template <> struct EnumNames<QuorvaneNodeCompat> {
    static constexpr std::array<std::string_view, 3> names{"pu", "master", "vantrel"};
};

// A node of the network. Equality and hash use the address alone.
struct QuorvaneNode {
    QString id;
    QString address;
    bool masterCompatible = false;
    bool active = false;
    QString country = QStringLiteral("unknown");
    QString continent = QStringLiteral("unknown");
    double lat = 0;
    double lng = 0;
    // The node as the service sent it, as compact text shared by every copy: the node lists are
    // copied into each role's pool, and even one parsed document per node would cost more than
    // the rest of the record. Read back only when the node is written out.
    QByteArray rawData;

    static QuorvaneNode emptyNode() { return {}; }
    static QuorvaneNode fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;

    bool operator==(const QuorvaneNode& other) const { return address == other.address; }
};

inline size_t qHash(const QuorvaneNode& node, size_t seed = 0) noexcept {
    return qHash(node.address, seed);
}

template <> struct std::hash<QuorvaneNode> {
    std::size_t operator()(const QuorvaneNode& node) const noexcept { return qHash(node.address); }
};

// The three node lists of the access feature.
struct QuorvaneNodePool {
    std::vector<QuorvaneNode> puNodes;
    std::vector<QuorvaneNode> masterNodes;
    std::vector<QuorvaneNode> vantrelNodes;

    // The answers to the pu, master and vantrel node lists, in this order.
    static QuorvaneNodePool getPoolFromRPC(const std::vector<std::vector<QuorvaneNode>>& lists);
};
