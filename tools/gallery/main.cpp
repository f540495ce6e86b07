// Renders every page of the gallery into PNG files: OUTPUT/en/*.png and OUTPUT/de/*.png.
// With --sweep it renders nothing but walks every state's accessible tree, in both languages,
// (or in the one given with --language) and prints per page the objects a screen reader could
// not announce as controls; it fails when there is one that the file given with --known does not
// list.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTextStream>

#include "app/components/accessibility/accessible_factory.h"
#include "app/components/theme.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/sweep.h"

namespace {

// These are both the subfolders of a picture run and the values --language accepts.
const QStringList kLanguages = {QStringLiteral("en"), QStringLiteral("de")};

// Reads one entry a line, trimmed, leaving out blank lines and those starting with #. An entry
// counts only if it equals the key sweep() builds: page name, colon, space, object. An empty path
// gives an empty set, and so does an unreadable file after its message, so any offender then
// counts as new and fails the sweep.
QSet<QString> readKnown(const QString& path) {
    QSet<QString> known;
    if (path.isEmpty())
        return known;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream(stderr) << "cannot read " << path << "\n";
        return known;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            known.insert(line);
    }
    return known;
}

// The sweep must still see what it is for: of a nameless box that takes the focus and a named
// button, it reports the box alone.
bool sweepSeesAFault() {
    QWidget window;
    auto* box = new QWidget(&window);
    box->setFocusPolicy(Qt::StrongFocus);
    box->setObjectName(QStringLiteral("namelessBox"));
    auto* button = new QPushButton(QStringLiteral("Named"), &window);
    // A child widget starts at 0,0 and 100 by 30 pixels, so y 40 keeps the button clear of the
    // box, and both fit the 120 by 80 window.
    button->move(0, 40);
    window.resize(120, 80);
    window.show();
    const QStringList found = gallery::sweepWindow(&window);
    // Exactly one finding passes: none means the box was missed, two that the named button was
    // reported as well.
    return found.size() == 1 && found.first().contains(QStringLiteral("namelessBox"));
}

// Returns the exit code of the process: 0 only if at least one state was swept and every offender
// is in known. An empty list in only lets every page run.
int sweep(const QStringList& languages, const QStringList& only, const QSet<QString>& known) {
    QTextStream out(stdout);
    if (!sweepSeesAFault()) {
        out << "the sweep no longer reports a nameless box that takes the focus\n";
        return 1;
    }
    int unknown = 0;
    int total = 0;
    int states = 0;
    for (const QString& lang : languages) {
        gallery::Context ctx = gallery::Context::sweeping(lang);
        for (const auto& [name, page] : gallery::pages()) {
            if (!only.isEmpty() && !only.contains(name))
                continue;
            page(ctx);
            // Taken after each page, so that the counts and lines printed below belong to this
            // page.
            const auto swept = ctx.takeSwept();
            int count = 0;
            QStringList lines;
            for (const auto& state : swept) {
                count += int(state.offenders.size());
                for (const QString& offender : state.offenders) {
                    // The key holds neither language nor state, so one line in the known file
                    // covers the object wherever the page shows it. The totals do count repeats:
                    // an unlisted object found in two states adds 2 to unknown.
                    const QString key = name + QStringLiteral(": ") + offender;
                    const bool isKnown = known.contains(key);
                    unknown += isKnown ? 0 : 1;
                    // All three texts go in with a single arg() call, so a percent sign and digit
                    // inside an object's text is not taken for a placeholder.
                    lines << QStringLiteral("    %1 %2 %3")
                                 .arg(isKnown ? QStringLiteral("known") : QStringLiteral("NEW  "),
                                      state.state, offender);
                }
            }
            total += count;
            states += int(swept.size());
            out << QStringLiteral("%1 %2: %3 states, %4 objects without a control role or a name\n")
                       .arg(lang, name)
                       .arg(swept.size())
                       .arg(count);
            for (const QString& line : lines)
                out << line << "\n";
            out.flush();
        }
    }
    // Names in only that match no page leave states at 0, and the run then returns 1 even though
    // nothing was reported.
    out << states << " states swept, " << total << " objects without a control role or a name, "
        << unknown << " not known\n";
    // A sweep that saw nothing has proved nothing.
    return unknown > 0 || states == 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed. A
    // value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders every page of the gallery into OUTPUT_FOLDER/en/*.png and "
                       "OUTPUT_FOLDER/de/*.png,\nor, with --sweep, walks every state's accessible "
                       "tree and lists the objects a screen\nreader could not announce as "
                       "controls."));
    parser.addHelpOption();
    const QCommandLineOption sweepOption(
        QStringLiteral("sweep"), QStringLiteral("Render nothing; sweep the accessible trees."));
    const QCommandLineOption languageOption(
        QStringLiteral("language"), QStringLiteral("With --sweep: only this language (en or de)."),
        QStringLiteral("LANGUAGE"));
    const QCommandLineOption knownOption(
        QStringLiteral("known"),
        QStringLiteral("With --sweep: the objects already known, one \"page: object\" a line."),
        QStringLiteral("FILE"));
    parser.addOption(sweepOption);
    parser.addOption(languageOption);
    parser.addOption(knownOption);
    parser.addPositionalArgument(QStringLiteral("OUTPUT_FOLDER"),
                                 QStringLiteral("Where the pictures go (not with --sweep)."));
    parser.addPositionalArgument(QStringLiteral("PAGE"), QStringLiteral("Only these pages."),
                                 QStringLiteral("[PAGE...]"));
    parser.process(app);
    const bool sweeping = parser.isSet(sweepOption);
    // With --sweep every positional argument is a page name; without it the first is the output
    // folder.
    QStringList args = parser.positionalArguments();
    const QString knownFile = parser.value(knownOption);
    const QString language = parser.value(languageOption);
    // The language is checked even when nothing is swept, so a wrong one ends with 2 in either
    // mode.
    if ((!sweeping && args.isEmpty()) || (!language.isEmpty() && !kLanguages.contains(language))) {
        QTextStream(stderr) << parser.helpText();
        return 2;
    }
    // Fonts need the QApplication above, and they are registered before manrope(14) is asked for.
    // All three calls come before the first page, or the sweep's own check, creates a widget.
    qv::theme::registerFonts();
    qv::a11y::installFactory();
    app.setFont(qv::theme::manrope(14));
    if (sweeping)
        return sweep(language.isEmpty() ? kLanguages : QStringList{language}, args,
                     readKnown(knownFile));

    // Taking the folder out leaves just the page names in args, and an empty rest means every
    // page.
    const QString folder = args.takeFirst();
    int written = 0;
    for (const QString& lang : kLanguages) {
        QDir out(folder);
        out.mkpath(lang);
        out.cd(lang);
        gallery::Context ctx(out, lang);
        for (const auto& [name, page] : gallery::pages()) {
            if (!args.isEmpty() && !args.contains(name))
                continue;
            page(ctx);
        }
        // Each language has its own context and so its own count; the sum decides the exit code, 1
        // when no picture was written.
        written += ctx.written();
    }
    QTextStream(stdout) << written << " pictures written to " << folder << "\n";
    return written > 0 ? 0 : 1;
}
