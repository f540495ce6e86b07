// Renders every page of the gallery into PNG files: OUTPUT/en/*.png and OUTPUT/de/*.png.

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include "app/components/theme.h"
#include "tools/gallery/gallery.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: qv-gallery OUTPUT_FOLDER [PAGE...]\n";
        return 2;
    }
    qv::theme::registerFonts();
    app.setFont(qv::theme::manrope(14));
    QStringList only;
    for (int i = 2; i < argc; ++i)
        only.append(QString::fromLocal8Bit(argv[i]));

    int written = 0;
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("de")}) {
        QDir out(QString::fromLocal8Bit(argv[1]));
        out.mkpath(lang);
        out.cd(lang);
        gallery::Context ctx(out, lang);
        for (const auto& [name, page] : gallery::pages()) {
            if (!only.isEmpty() && !only.contains(name))
                continue;
            page(ctx);
        }
        written += ctx.written();
    }
    QTextStream(stdout) << written << " pictures written to " << argv[1] << "\n";
    return written > 0 ? 0 : 1;
}
