#pragma once
// How the feature holders tell the user of a failure: a service error shows its own message, a
// lost link is silent (the crash handling tells the user), anything else is logged and shows the
// generic text.

#include <exception>

#include <QString>

// Which service errors show their own message: some steps give a platform error the generic text.
enum class ServiceErrors { sdkAndPlatform, sdkOnly };

// Shows a caught error. A service error of the given kinds shows "Error: {message}"; a lost link
// is silent; anything else is logged (after logPrefix) and shows "Unknown error, please try
// again.".
void showHolderError(std::exception_ptr error, ServiceErrors kinds = ServiceErrors::sdkAndPlatform,
                     const QString& logPrefix = {});
// The generic alert with a log line of its own.
void showUnknownError(std::exception_ptr error, const QString& logPrefix = {});
// The end of a fetch loop that nobody awaits: a lost link is silent, anything else is logged.
void logFetchFailure(std::exception_ptr error);
bool isLinkLost(std::exception_ptr error);
bool isServiceError(std::exception_ptr error, ServiceErrors kinds);
// The service's message, or the error's description for any other error.
QString errorMessage(std::exception_ptr error);
