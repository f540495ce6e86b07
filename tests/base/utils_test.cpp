/*
 * Pins down the shared helpers for addresses, password hashes, token prefixes and JSON lists
 * through tables of inputs and exact results.
 */
#include <gtest/gtest.h>

#include "shared/utils.h"

TEST(Utils, IsPrivateIp) {
    const std::pair<const char*, bool> rows[] = {
        {"10.0.0.1", true},       {"10.300.300.300", true}, {"172.16.0.1", true},
        {"172.31.255.255", true}, {"172.15.0.1", false},    {"172.32.0.1", false},
        {"192.168.1.1", true},    {"192.169.1.1", false},   {"8.8.8.8", false},
        {"10.0.0", false},        {"10.0.0.1.5", false},    {"", false},
        {"a.b.c.d", false},       {"router.local", false},  {"10.0.0.x", false},
        {"+10.0.0.1", false},     {" 10.0.0.1", false},     {"10..0.1", false},
        {"0x0a.0.0.1", false},    {"192.168.1.", false},
    };
    for (const auto& [ip, expected] : rows)
        EXPECT_EQ(isPrivateIp(QString::fromLatin1(ip)), expected) << ip;
}

TEST(Utils, HashPassword) {
    // The result is the SHA-256 digest in lowercase hex, without a salt, so equal passwords give
    // equal hashes.
    EXPECT_EQ(hashPassword(""), "e3b021cf675f0899c37facfd21ee4521f41936ef885fcc8988be15649731e707");
    EXPECT_EQ(hashPassword("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // UTF-8 bytes, not Latin-1 or UTF-16.
    EXPECT_EQ(hashPassword(QString::fromUtf8("\xc3\xa9")),
              "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
}

TEST(Utils, CheckTokenType) {
    // The prefix must stand at the start and in lower case.
    const std::pair<const char*, TokenType> rows[] = {
        {"qvu-123", TokenType::userToken}, {"qvd-123", TokenType::deviceToken},
        {"QVU-123", TokenType::unknown},   {"qv", TokenType::unknown},
        {"", TokenType::unknown},          {"xqvu", TokenType::unknown},
    };
    for (const auto& [token, expected] : rows)
        EXPECT_EQ(checkTokenType(QString::fromLatin1(token)), expected) << token;
}

TEST(Utils, ListDynamicToListString) {
    // Strings lose their quotes and other elements become their JSON text, so [1] stays "[1]". An
    // object is refused, not treated as an empty list.
    EXPECT_EQ(listDynamicToListString(json::parse(std::string_view(R"(["totp",5,null,true,[1]])"))),
              QStringList({"totp", "5", "null", "true", "[1]"}));
    EXPECT_THROW(listDynamicToListString(json::parse(std::string_view("{}"))), JsonTypeError);
}
