#pragma once
// Hand-offs to the desktop's own tools (xdg-open, xdg-email): the tool found on PATH, started with
// an argument list (never through a shell), and how it ended. A tool still running after a while
// is busy with the application it started (some wait until its window closes) and is left to end
// by itself.

#include <chrono>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

struct DesktopToolRun {
    enum class End { notFound, notStarted, exited, stillRunning };
    End end = End::notFound;
    // When it exited: whether normally, and with which status.
    bool normalExit = false;
    int exitCode = -1;
    QString error;

    // It ended well, or is still with its application.
    bool taken() const {
        return end == End::stillRunning || (end == End::exited && normalExit && exitCode == 0);
    }
};

// Waits for the end at most `limit` on the program's clock. Never throws.
QCoro::Task<DesktopToolRun> runDesktopTool(QString tool, QStringList arguments,
                                           std::chrono::milliseconds limit);

// How long xdg-open has to say that no application takes the address.
inline constexpr std::chrono::milliseconds kXdgOpenLimit{5000};

// xdg-open with the address: true when an application took it (xdg-open ended with status 0, or
// is still running after kXdgOpenLimit). Logs why not, without the address.
QCoro::Task<bool> xdgOpenHandOff(QUrl url);
