/*
 * Sorts a caught error by rethrowing it and catching it by type, then chooses between silence, the
 * service's own message and the generic alert. showHolderError tests for a lost link first, then
 * for a service error of the wanted kinds, and what is left is logged with its description.
 */
#include "app/providers/support/holder_errors.h"

#include "app/utils/alerts.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"

// error must hold an exception: std::rethrow_exception does not accept a null pointer.
bool isLinkLost(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const LinkLostError&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isServiceError(std::exception_ptr error, ServiceErrors kinds) {
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneSDKException&) {
        return true;
    } catch (const QuorvaneAPIException&) {
        // With sdkOnly a platform error answers false, so showHolderError logs it and shows the
        // generic text.
        return kinds == ServiceErrors::sdkAndPlatform;
    } catch (...) {
        return false;
    }
}

QString errorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneSDKException& e) {
        return e.message;
    } catch (const QuorvaneAPIException& e) {
        return e.message;
    } catch (...) {
        return qv::describe(error);
    }
}

void showUnknownError(std::exception_ptr error, const QString& logPrefix) {
    logger().error(logPrefix + qv::describe(error));
    showAlert(t().error.unknown_error_please_try_again());
}

void showHolderError(std::exception_ptr error, ServiceErrors kinds, const QString& logPrefix) {
    // Without this return a lost link would go on to one of the alerts below.
    if (isLinkLost(error))
        return;
    if (isServiceError(error, kinds))
        showAlert(t().error.error_message(errorMessage(error)));
    else
        showUnknownError(error, logPrefix);
}

void logFetchFailure(std::exception_ptr error) {
    if (!isLinkLost(error))
        logger().error(QStringLiteral("Unexpected exception: ") + qv::describe(error));
}
