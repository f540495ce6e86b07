// qv-outline-pack JSON OUTPUT: writes the outline's JSON in the form the map loads.

#include <cstdio>

#include <QFile>
#include <QSaveFile>

#include "tools/world_outline/outline_pack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv-outline-pack WORLD_OUTLINE.json OUTPUT\n");
        return 2;
    }
    try {
        QFile in(QString::fromLocal8Bit(argv[1]));
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + in.fileName().toStdString());
        const QByteArray text = in.readAll();
        const QByteArray form =
            packOutline(json::parse(std::string_view(text.data(), text.size())));
        // Written whole or not at all: a broken form must not be taken for the built one.
        QSaveFile out(QString::fromLocal8Bit(argv[2]));
        if (!out.open(QIODevice::WriteOnly) || out.write(form) != form.size() || !out.commit())
            throw std::runtime_error("cannot write " + out.fileName().toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qv-outline-pack: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
