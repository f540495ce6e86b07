/*
 * Decides from the arguments alone whether the program ends at once or goes on to start. Qt's own
 * options are declared to the parser as hidden ones, so they are accepted here without being acted
 * on. The checks run in a fixed order: a parse error, a stray argument, help, then version. When
 * none applies, the exit status stays unset, which means carry on. Help and version text goes to
 * out, errors followed by the usage to err.
 */
#include "app/desktop/command_line.h"

#include <QCommandLineParser>

#include "config/config.h"

namespace {

// What QGuiApplication, QApplication and the platform plugins take out of argv themselves.
const char* const kQtOptionsWithValue[] = {"platform",
                                           "platformpluginpath",
                                           "platformtheme",
                                           "plugin",
                                           "qwindowgeometry",
                                           "geometry",
                                           "qwindowtitle",
                                           "title",
                                           "qwindowicon",
                                           "icon",
                                           "session",
                                           "display",
                                           "name",
                                           "visual",
                                           "style",
                                           "stylesheet",
                                           "qmljsdebugger"};
// Kept apart because these take no value: declared like the ones above, `-sync --help` would
// swallow --help as the value of sync.
const char* const kQtFlags[] = {"reverse", "sync",        "dograb",
                                "nograb",  "testability", "widgetcount"};

QString usage(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    // Without a QCoreApplication the parser does not know the program's name.
    text.replace(QStringLiteral("<executable_name>"), QLatin1String(Config::DESKTOP_FILE_NAME));
    return text + QStringLiteral("\nQt's own options (-platform NAME, -display DISPLAY, -style "
                                 "STYLE and the like) are passed on to Qt.\n");
}

} // namespace

CommandLineAnswer readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are single-dash words: -platform must not read as -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("The desktop interface of Quorvane ZEBN: signs you in to the local Quorvane "
                       "service, quorvaned,\nand lets you choose how your traffic leaves the "
                       "computer. One runs at a time: a second start\nbrings the running one's "
                       "window to the front and ends."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version(
        QStringList{QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Show the version and the build identifier and end."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kQtOptionsWithValue) {
        // The non-empty value name is what makes the parser expect a value. With it, xcb in
        // `-platform xcb` belongs to the option; without it, xcb would be refused below as a stray
        // argument.
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption qt(QString::fromLatin1(name), QString());
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

    const QString program = QLatin1String(Config::DESKTOP_FILE_NAME);
    CommandLineAnswer answer;
    // parse() reports failure through its result, where process() would print and exit by itself,
    // so the caller keeps control of the output and the status.
    if (!parser.parse(arguments)) {
        answer.exitStatus = 2;
        answer.err =
            program + QStringLiteral(": ") + parser.errorText() + QLatin1Char('\n') + usage(parser);
        return answer;
    }
    // Tested before help and version, so `foo --help` ends with status 2 and the error, though the
    // usage still follows it.
    if (!parser.positionalArguments().isEmpty()) {
        answer.exitStatus = 2;
        answer.err = program + QStringLiteral(": unexpected argument '") +
                     parser.positionalArguments().first() + QStringLiteral("'\n") + usage(parser);
        return answer;
    }
    // Help wins when both are given: `--version --help` prints the usage only.
    if (parser.isSet(help)) {
        answer.exitStatus = 0;
        answer.out = usage(parser);
    } else if (parser.isSet(version)) {
        answer.exitStatus = 0;
        // One arg() call with all three strings fills the markers in a single pass, so a %2 inside
        // a value would stay as it is.
        answer.out = QStringLiteral("%1 %2 (build %3)\n")
                         .arg(program, QLatin1String(Config::APP_VERSION),
                              QLatin1String(Config::BUILD_IDENTIFIER));
    }
    return answer;
}

QStringList commandLineArguments(int argc, char** argv) {
    QStringList arguments;
    arguments.reserve(argc);
    // Starts at 0 to keep the program's name in front: the parser skips the first entry, and
    // without the name it would skip a real argument.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
