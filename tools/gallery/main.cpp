// Renders every page of the gallery into PNG files: OUTPUT/en/*.png and OUTPUT/de/*.png.
// With --sweep it renders nothing but walks every state's accessible tree, in both languages,
// (or in the one given with --language) and prints per page the objects a screen reader could
// not announce as controls; it fails when there is one that the file given with --known does not
// list.

#include <QApplication>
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

const QStringList kLanguages = {QStringLiteral("en"), QStringLiteral("de")};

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
    button->move(0, 40);
    window.resize(120, 80);
    window.show();
    const QStringList found = gallery::sweepWindow(&window);
    return found.size() == 1 && found.first().contains(QStringLiteral("namelessBox"));
}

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
            const auto swept = ctx.takeSwept();
            int count = 0;
            QStringList lines;
            for (const auto& state : swept) {
                count += int(state.offenders.size());
                for (const QString& offender : state.offenders) {
                    const QString key = name + QStringLiteral(": ") + offender;
                    const bool isKnown = known.contains(key);
                    unknown += isKnown ? 0 : 1;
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
    out << states << " states swept, " << total << " objects without a control role or a name, "
        << unknown << " not known\n";
    // A sweep that saw nothing has proved nothing.
    return unknown > 0 || states == 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool sweeping = args.removeAll(QStringLiteral("--sweep")) > 0;
    // The value after an option, taken out of the arguments with it.
    const auto option = [&args](const QString& name) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args.at(at + 1);
        args.remove(at, 2);
        return value;
    };
    const QString knownFile = option(QStringLiteral("--known"));
    const QString language = option(QStringLiteral("--language"));
    if ((!sweeping && args.isEmpty()) || (!language.isEmpty() && !kLanguages.contains(language))) {
        QTextStream(stderr) << "usage: qv-gallery OUTPUT_FOLDER [PAGE...]\n"
                               "       qv-gallery --sweep [--language en|de] [--known FILE] "
                               "[PAGE...]\n";
        return 2;
    }
    qv::theme::registerFonts();
    qv::a11y::installFactory();
    app.setFont(qv::theme::manrope(14));
    if (sweeping)
        return sweep(language.isEmpty() ? kLanguages : QStringList{language}, args,
                     readKnown(knownFile));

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
        written += ctx.written();
    }
    QTextStream(stdout) << written << " pictures written to " << folder << "\n";
    return written > 0 ? 0 : 1;
}
