// The checks of the web users' password change and new-user forms: the first failing check
// wins, lengths are UTF-16 units, and passwords leave only as digests of what was typed.
#include <gtest/gtest.h>

#include "app/utils/web_user_forms.h"
#include "i18n/locale_settings.h"

namespace {

// SHA-256 test vectors.
const QString kAbc = QStringLiteral("abc");
const QString kAbcDigest =
    QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
const QString kLong = QStringLiteral("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
const QString kLongDigest =
    QStringLiteral("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
// Six characters outside the basic plane: twelve UTF-16 units.
const QString kSixEmoji = QString::fromUtf8("😀😁😂🤣😃😄");

// Alice's stored digest is that of "abc", which makes kAbc her correct current password. "Bob" has
// a capital so that the tests can tell exact from case-blind matching. The list must stay below
// the strings it copies, since objects in one file are initialised from top to bottom.
const std::vector<WebAuthCredentials> kUsers = {
    {QStringLiteral("alice"), kAbcDigest, true},
    {QStringLiteral("Bob"), kLongDigest, false},
};

class WebUserForms : public ::testing::Test {
protected:
    // The expected notices are the English texts, so the locale is fixed before each test.
    void SetUp() override { LocaleSettings::instance().setLocaleRaw(u"en"); }
};

TEST_F(WebUserForms, PasswordChangeFirstFailingCheckWins) {
    struct Row {
        QString current, next, confirmation;
        const char* notice; // nullptr: the change is sent
    };
    const QString eleven = QStringLiteral("12345678901");
    const QString twelve = QStringLiteral("123456789012");
    // A row that breaks several rules pins their order: with all three fields empty, the notice is
    // about the current password. Length counts units and not characters: six emoji are 12 units
    // and pass, while left(10) keeps five of them, 10 units, and is too short. The last two rows
    // show that the current password is neither trimmed nor compared without regard to case.
    const Row rows[] = {
        {"", "", "", "Please enter your current password"},
        {"", twelve, twelve, "Please enter your current password"},
        {kAbc, "", "", "Please enter a new password"},
        // a mismatch comes before shortness
        {kAbc, "short", "shorter", "New passwords do not match"},
        {kAbc, twelve, twelve + " ", "New passwords do not match"},
        {kAbc, eleven, eleven, "Password must be at least 12 characters long"},
        {kAbc, twelve, twelve, nullptr},
        {kAbc, kSixEmoji, kSixEmoji, nullptr},
        {kAbc, kSixEmoji.left(10), kSixEmoji.left(10),
         "Password must be at least 12 characters long"},
        // equal to a wrong current password: "different" comes first
        {twelve, twelve, twelve, "New password must be different from current password"},
        {QStringLiteral("ABC"), twelve, twelve, "Current password is incorrect"},
        {QStringLiteral(" abc"), twelve, twelve, "Current password is incorrect"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.current.toStdString() + " / " + row.next.toStdString());
        const auto check = checkPasswordChange(row.current, row.next, row.confirmation,
                                               QStringLiteral("alice"), kUsers);
        // A missing notice and a null expectation both become an empty string, so one comparison
        // serves both kinds of row and prints readable text when it fails.
        EXPECT_EQ(check.notice ? check.notice->toStdString() : std::string(),
                  row.notice ? std::string(row.notice) : std::string());
        // In these rows a request exists exactly when there is no notice.
        EXPECT_EQ(check.request.has_value(), row.notice == nullptr);
    }
}

TEST_F(WebUserForms, PasswordChangeSendsTheDigestsOfWhatWasTyped) {
    const auto check = checkPasswordChange(kAbc, kLong, kLong, QStringLiteral("alice"), kUsers);
    ASSERT_TRUE(check.request);
    EXPECT_EQ(check.request->username, QStringLiteral("alice"));
    EXPECT_EQ(check.request->oldPasswordHash, kAbcDigest);
    EXPECT_EQ(check.request->newPasswordHash, kLongDigest);

    // Without the signed-in user's entry there is nothing to send and nothing to say.
    for (const std::optional<QString>& name :
         {std::optional<QString>(), std::optional(QStringLiteral("ALICE"))}) {
        // "ALICE" finds no entry although "alice" exists: this lookup is exact, while the new-user
        // check below treats the two as the same name.
        const auto none = checkPasswordChange(kAbc, kLong, kLong, name, kUsers);
        EXPECT_FALSE(none.notice);
        EXPECT_FALSE(none.request);
    }
    // A failing check still speaks without an entry.
    EXPECT_TRUE(checkPasswordChange({}, kLong, kLong, std::nullopt, kUsers).notice);
}

TEST_F(WebUserForms, NewUserFirstFailingCheckWins) {
    struct Row {
        QString name, password, confirmation;
        const char* notice;
    };
    const QString twelve = QStringLiteral("123456789012");
    // Three spaces count as no name, and an empty password is reported before its mismatch with
    // "x". The mismatch row compares "123456789012" with "123456789013", equal in length, so only
    // the last character differs. "  ALICE " and "bob" collide with the stored names after
    // trimming and without regard to case.
    const Row rows[] = {
        {"   ", twelve, twelve, "Please enter a username"},
        {"", "", "", "Please enter a username"},
        {"carol", "", "x", "Please enter a password"},
        {"carol", twelve, twelve.left(11) + "3", "Passwords do not match"},
        {"carol", twelve.left(11), twelve.left(11), "Password must be at least 12 characters long"},
        {"  ALICE ", twelve, twelve, "Username already exists"},
        {"bob", twelve, twelve, "Username already exists"},
        {"carol", kSixEmoji, kSixEmoji, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const auto check = checkNewUser(row.name, row.password, row.confirmation, false, kUsers);
        EXPECT_EQ(check.notice ? check.notice->toStdString() : std::string(),
                  row.notice ? std::string(row.notice) : std::string());
        EXPECT_EQ(check.request.has_value(), row.notice == nullptr);
    }
}

TEST_F(WebUserForms, NewUserIsTrimmedAndHashed) {
    const auto check = checkNewUser(QStringLiteral("  carol "), kLong, kLong, true, kUsers);
    ASSERT_TRUE(check.request);
    // The whole record is compared at once: the name without its spaces, the digest of the
    // password as typed, and the flag passed in as true.
    EXPECT_EQ(*check.request, (WebAuthCredentials{QStringLiteral("carol"), kLongDigest, true}));
}

} // namespace
