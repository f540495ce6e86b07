/*
 * Maps platform error codes to sentences in the current language and registers that mapping with
 * QuorvaneAPIException as its message provider. The translations are fetched through t() at each
 * call, and a code with no sentence of its own falls back to what enumQName gives for it.
 */
#include "app/desktop/error_texts.h"

#include "i18n/translations.h"

QString getHumanReableError(QuorvaneAPIError error) {
    const Translations& tr = t();
    switch (error) {
    case QuorvaneAPIError::ERR_UNKNOWN:
        return tr.error.unknown_error_please_try_again();
    case QuorvaneAPIError::ERR_AUTH_REQUIRED:
        return tr.error.session_expired_please_login_again();
    case QuorvaneAPIError::ERR_USER_NOT_VERIFIED:
        return tr.error.account_have_not_yet_verified_please_check_your_inbox();
    case QuorvaneAPIError::ERR_USER_EMAIL_PASSWORD_INCORRECT:
        return tr.error.incorrect_email_or_password();
    case QuorvaneAPIError::ERR_NETWORK:
        return tr.error.network_error_please_check_your_internet_connection();
    case QuorvaneAPIError::ERR_NOT_ENOUGH_NODES:
        return tr.error.there_are_not_enough_nodes_to_make_a_route();
    // Listed one by one instead of under a default label, so that a compiler's switch warning can
    // point at a code added later.
    case QuorvaneAPIError::ERR_VALIDATION:
    case QuorvaneAPIError::ERR_EDIT_FORBIDDEN_FIELD:
    case QuorvaneAPIError::ERR_USER_NOT_PERMITTED:
    case QuorvaneAPIError::ERR_MFA_INVALID:
    case QuorvaneAPIError::ERR_MFA_EXPIRED:
    case QuorvaneAPIError::ERR_NODE_NOT_FOUND:
    case QuorvaneAPIError::ERR_USER_NOT_FOUND:
    case QuorvaneAPIError::ERR_USER_ALREADY_EXIST:
    case QuorvaneAPIError::ERR_USER_NOT_ACCEPTED_TERMS:
    case QuorvaneAPIError::ERR_SSO_NOT_CONFIGURED:
    case QuorvaneAPIError::ERR_SSO_SESSION_INVALID:
        break;
    }
    // Also reached by a value outside the enumeration, so the function returns a text in every
    // case.
    return enumQName(error);
}

void installErrorTexts() {
    QuorvaneAPIException::setMessageProvider(getHumanReableError);
}
