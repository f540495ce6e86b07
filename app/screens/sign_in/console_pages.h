#pragma once
// Addresses of the maker's web console pages that the sign-in card opens.

#include <QString>

// The console's address followed by the path ("/auth/forgot-password").
QString consolePage(const QString& path);
