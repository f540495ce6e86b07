#pragma once
// The user's texts for the platform's error codes.

#include <QString>

#include "shared/errors.h"

// The user's text for a platform error code, in the current language.
QString getHumanReableError(QuorvaneAPIError error);

// Makes QuorvaneAPIException take its missing messages from getHumanReableError. Start-up runs it
// once, before anything reaches the service.
void installErrorTexts();
