#pragma once
// The program's command line, read before the QApplication is made: --help and --version answer
// without a display or the service, and Qt's own options (-platform, -display, -style, ...) are
// left in argv for the QApplication to take.

#include <optional>

#include <QString>
#include <QStringList>

struct CommandLineAnswer {
    // Set when the program ends at once with this status, after printing out and err.
    std::optional<int> exitStatus;
    QString out;
    QString err;
};

// arguments as in argv, the program first. Exit status 0 for --help and --version, 2 for an
// unknown option or an argument the program does not take.
CommandLineAnswer readCommandLine(const QStringList& arguments);

// argv in the locale's encoding, without a QCoreApplication.
QStringList commandLineArguments(int argc, char** argv);
