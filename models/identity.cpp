/*
 * Reads users, devices and web-mode users from JSON, with every field required except the admin
 * flag. A user keeps the whole received document beside its parsed fields and writes that back,
 * whereas devices and web-mode users are rebuilt from their fields.
 */
#include "models/identity.h"

QuorvaneUser QuorvaneUser::fromJson(const Json& json) {
    json::asObject(json, "user");
    QuorvaneUser u;
    u.id = json::reqText(json, "_id");
    u.name = json::reqText(json, "name");
    u.email = json::reqText(json, "email");
    // Keeps fields that are not parsed here too. Changing name or email later does not alter this
    // copy, and so does not alter toJson().
    u.rawData = json;
    return u;
}

QString QuorvaneUser::toString() const {
    // Built from the three parsed fields instead of rawData, so anything else the service sent
    // stays out of the text.
    Json j = Json::object();
    j["_id"] = json::fromQ(id);
    j["name"] = json::fromQ(name);
    j["email"] = json::fromQ(email);
    return json::kvText(j);
}

QuorvaneDeviceInfo QuorvaneDeviceInfo::fromJson(const Json& json) {
    json::asObject(json, "device");
    QuorvaneDeviceInfo d;
    d.id = json::reqText(json, "_id");
    d.name = json::reqText(json, "name");
    d.tenant = json::reqText(json, "tenant");
    return d;
}

Json QuorvaneDeviceInfo::toJson() const {
    Json j = Json::object();
    j["_id"] = json::fromQ(id);
    j["name"] = json::fromQ(name);
    j["tenant"] = json::fromQ(tenant);
    return j;
}

WebAuthCredentials WebAuthCredentials::fromJson(const Json& json) {
    json::asObject(json, "web-mode user");
    WebAuthCredentials c;
    c.username = json::reqText(json, "username");
    c.hashedPassword = json::reqText(json, "hashedPassword");
    // A record without the flag is an ordinary user; admin rights need an explicit true.
    c.isAdmin = json::boolOr(json, "isAdmin", false);
    return c;
}

Json WebAuthCredentials::toJson() const {
    Json j = Json::object();
    j["username"] = json::fromQ(username);
    j["isAdmin"] = isAdmin;
    j["hashedPassword"] = json::fromQ(hashedPassword);
    return j;
}

QString WebAuthCredentials::toString() const {
    return QStringLiteral("WebAuthCredentials(username: ") + username +
           QStringLiteral(", isAdmin: ") +
           (isAdmin ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")");
}
