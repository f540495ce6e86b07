/*
 * Turns the typed fields of the two web-user forms into either one translated notice or a request
 * that carries password digests. Both functions test the fields in a fixed order and stop at the
 * first failure, so a form has one message at a time. The user list is searched only once the
 * fields pass by themselves.
 */
#include "app/utils/web_user_forms.h"

#include "i18n/translations.h"
#include "shared/utils.h"

WebFormCheck<PasswordChangeRequest>
checkPasswordChange(const QString& current, const QString& next, const QString& confirmation,
                    const std::optional<QString>& currentUserName,
                    const std::vector<WebAuthCredentials>& users) {
    const auto& a = t().authentication_settings;
    WebFormCheck<PasswordChangeRequest> out;
    if (current.isEmpty())
        out.notice = a.please_enter_your_current_password();
    else if (next.isEmpty())
        out.notice = a.please_enter_a_new_password();
    else if (next != confirmation)
        out.notice = a.new_passwords_do_not_match();
    else if (next.size() < kWebPasswordMinLength)
        out.notice = a.password_must_be_at_least_12_characters_long();
    else if (next == current)
        out.notice = a.new_password_must_be_different_from_current_password();
    // Without a user name the result goes back with both members empty, and a name the loop
    // doesn't find ends the same way.
    if (out.notice || !currentUserName)
        return out;
    for (const WebAuthCredentials& user : users) {
        // The match is case-sensitive here, unlike the one for new names.
        if (user.username != *currentUserName)
            continue;
        // One digest serves twice: compared with the stored one, then sent as the old-password
        // proof.
        const QString typed = hashPassword(current);
        if (user.hashedPassword != typed)
            out.notice = a.current_password_is_incorrect();
        else
            out.request = PasswordChangeRequest{user.username, typed, hashPassword(next)};
        break;
    }
    return out;
}

WebFormCheck<WebAuthCredentials> checkNewUser(const QString& username, const QString& password,
                                              const QString& confirmation, bool isAdmin,
                                              const std::vector<WebAuthCredentials>& users) {
    const auto& a = t().authentication_settings;
    WebFormCheck<WebAuthCredentials> out;
    // The trimmed name is what gets compared and stored, so " bob " is refused when "Bob" exists,
    // and a name of spaces counts as empty.
    const QString name = username.trimmed();
    if (name.isEmpty())
        out.notice = a.please_enter_a_username();
    else if (password.isEmpty())
        out.notice = a.please_enter_a_password();
    else if (password != confirmation)
        out.notice = a.passwords_do_not_match();
    else if (password.size() < kWebPasswordMinLength)
        out.notice = a.password_must_be_at_least_12_characters_long();
    else
        for (const WebAuthCredentials& user : users)
            if (user.username.compare(name, Qt::CaseInsensitive) == 0) {
                out.notice = a.username_already_exists();
                break;
            }
    if (!out.notice)
        out.request = WebAuthCredentials{name, hashPassword(password), isAdmin};
    return out;
}
