#include "app/components/theme.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <future>
#include <utility>

#include <QFile>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QStringList>

#include <fontconfig/fontconfig.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "runtime/logger.h"
#include "runtime/off_core.h"

namespace qv::theme {

namespace {

const char* const kManropeDir = "/usr/share/fonts/truetype/manrope/";
// The weights the screens use (400 to 800); the light faces are not loaded.
struct Face {
    const char* file;
    const char* style;
};
const Face kManropeFaces[] = {{"Manrope-Regular.ttf", "Regular"},
                              {"Manrope-Medium.ttf", "Medium"},
                              {"Manrope-SemiBold.ttf", "SemiBold"},
                              {"Manrope-Bold.ttf", "Bold"},
                              {"Manrope-ExtraBold.ttf", "ExtraBold"}};
const char* const kIconFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// fontconfig reads its configuration once per process, but a second reader that starts before
// the first has ended reads it all again: whatever uses fonts waits for this one.
std::shared_future<void>& configurationAhead() {
    static std::shared_future<void> reading;
    return reading;
}

// Written by the reader once it has ended, so that the window's thread can wait for it on its
// event loop; -1 when there is none to wait on.
int& configurationReadSignal() {
    static int fd = -1;
    return fd;
}

bool g_registered = false;
bool g_ok = false;

bool addFont(const QString& path) {
    if (!QFile::exists(path)) {
        logger().error(QStringLiteral("Font file missing: %1 (install the Debian font packages "
                                      "fonts-manrope and fonts-material-design-icons-iconfont)")
                           .arg(path));
        return false;
    }
    if (QFontDatabase::addApplicationFont(path) < 0) {
        logger().error(QStringLiteral("Font file could not be loaded: %1").arg(path));
        return false;
    }
    return true;
}

// A face that the system's font list already offers from the same installed file is not
// loaded a second time.
bool ensureFace(const QStringList& known, const char* style, const QString& path) {
    return known.contains(QLatin1String(style)) || addFont(path);
}

} // namespace

TextStyle TextStyle::merged(const TextStyle& over) const {
    TextStyle out = *this;
    if (over.size)
        out.size = over.size;
    if (over.weight)
        out.weight = over.weight;
    if (over.color)
        out.color = over.color;
    if (over.letterSpacing)
        out.letterSpacing = over.letterSpacing;
    if (over.underline)
        out.underline = over.underline;
    return out;
}

QFont TextStyle::font() const {
    QFont f = theme::manrope(size.value_or(14), weight.value_or(400));
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    if (underline)
        f.setUnderline(*underline);
    return f;
}

TextStyle manropeStyle(int pixelSize, int weight, QColor color) {
    return {pixelSize, weight, color, {}, {}};
}

TextStyle bodySmall() {
    return {12, 400, QColor(kNavy), 0.4, {}};
}
TextStyle bodyMedium() {
    return {14, 400, QColor(kNavy), 0.25, {}};
}
TextStyle bodyLarge() {
    return {16, 400, QColor(kNavy), 0.5, {}};
}
TextStyle labelLarge() {
    return {14, 500, QColor(kNavy), 0.1, {}};
}

double luminance(const QColor& c) {
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QFont::Weight qtWeight(int cssWeight) {
    if (cssWeight <= 150)
        return QFont::Thin;
    if (cssWeight <= 250)
        return QFont::ExtraLight;
    if (cssWeight <= 350)
        return QFont::Light;
    if (cssWeight <= 450)
        return QFont::Normal;
    if (cssWeight <= 550)
        return QFont::Medium;
    if (cssWeight <= 650)
        return QFont::DemiBold;
    if (cssWeight <= 750)
        return QFont::Bold;
    if (cssWeight <= 850)
        return QFont::ExtraBold;
    return QFont::Black;
}

QFont manrope(int pixelSize, int weight) {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPixelSize(pixelSize);
    f.setWeight(qtWeight(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont iconFont(int pixelSize) {
    QFont f(QString::fromLatin1(kIconFamily));
    f.setPixelSize(qMax(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void readFontConfigurationAhead() {
    if (configurationAhead().valid())
        return;
    // The locale the application sets first thing, set before the reader could meet it half set.
    std::setlocale(LC_ALL, "");
    const int read = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    configurationReadSignal() = read;
    configurationAhead() = qv::startOffThisCore<void>([read] {
        FcInit();
        if (read >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(read, &one, sizeof one);
        }
    });
}

void whenFontConfigurationRead(QObject* context, std::function<void()> then) {
    const int read = std::exchange(configurationReadSignal(), -1);
    const std::shared_future<void>& reading = configurationAhead();
    const bool ended =
        !reading.valid() || reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (ended || read < 0) {
        // An ended reader has written its signal: nothing writes to the descriptor any more.
        if (ended && read >= 0)
            close(read);
        then();
        return;
    }
    auto* notifier = new QSocketNotifier(read, QSocketNotifier::Read, context);
    // Closed only once written: closed earlier, its number could be reused by a file that the
    // reader would then write to. Left open when the context goes first.
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, read, then = std::move(then)] {
                         notifier->setEnabled(false);
                         notifier->deleteLater();
                         close(read);
                         then();
                     });
}

bool registerFonts() {
    if (g_registered)
        return g_ok;
    g_registered = true;
    if (configurationAhead().valid())
        configurationAhead().wait();
    const QString manrope = QString::fromLatin1(kFontFamily);
    const QStringList manropeStyles = QFontDatabase::styles(manrope);
    bool ok = true;
    for (const Face& face : kManropeFaces)
        ok = ensureFace(manropeStyles, face.style,
                        QString::fromLatin1(kManropeDir) + QString::fromLatin1(face.file)) &&
             ok;
    // Always ours, after the system's list has been read: the system also lists the icon font's
    // compressed web copies under the same name, and one of those would otherwise be unpacked
    // on the first frame.
    ok = addFont(QString::fromLatin1(kIconFile)) && ok;
    g_ok = ok;
    return ok;
}

} // namespace qv::theme
