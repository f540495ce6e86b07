/*
 * Checks the autostart entry that RunOnBoot writes, reads back and removes, together with the
 * quoting of its Exec line. The fixture points XDG_CONFIG_HOME at a temporary folder and only then
 * calls init, so the tests work on an entry of their own. Its helpers run the tasks to completion
 * and edit the entry as text, the way another program could change it behind RunOnBoot. The
 * quoting test needs no folder and sends paths through both encoding layers and back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "app/desktop/run_on_boot.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"

namespace {

// The space forces quotes in the Exec line and the percent sign has to be doubled, so one path
// covers both rules.
const QString kExe = QStringLiteral("/opt/Quorvane ZEBN/100%/quorvane-zebn");

class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        RunOnBoot::init("Quorvane ZEBN", kExe);
    }
    void TearDown() override {
        // A null array means the variable was unset, while an empty one means it was set to
        // nothing; each state is put back as it was.
        saved_.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", saved_);
    }

    // A failed task is recorded as a test failure and also yields false, so
    // EXPECT_FALSE(enabled()) cannot pass quietly on an error.
    bool enabled() {
        const auto out = qvtest::runTask(RunOnBoot::isEnabled());
        EXPECT_TRUE(out.ok()) << out.errorText();
        return out.ok() && *out.value;
    }
    // The ASSERT leaves only this helper, so a test carries on after a failed call.
    void setEnabled(bool on) {
        const auto out = qvtest::runTask(RunOnBoot::setEnabled(on));
        ASSERT_TRUE(out.ok()) << out.errorText();
    }
    // A file that cannot be opened gives a null string, the same to the text checks as an empty
    // entry.
    QString content() const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Replaces every occurrence of the text, and first requires that there is one; otherwise an
    // edit that changed nothing would go unnoticed.
    void rewrite(const QString& from, const QString& to) {
        const QString text = content();
        ASSERT_TRUE(text.contains(from));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QString(text).replace(from, to).toUtf8());
    }

    qvtest::TempDir config;
    // Must stay below config, because members are initialised in declaration order and this one
    // calls config.file().
    QString file = config.file("autostart/quorvane-zebn.desktop");

private:
    QByteArray saved_;
};

TEST_F(Autostart, EnableWritesAQuotedEntryThatIsRecognised) {
    EXPECT_EQ(RunOnBoot::autostartFilePath(), file);
    EXPECT_FALSE(enabled());
    setEnabled(true);
    ASSERT_TRUE(QFileInfo::exists(file));
    const QString text = content();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Quorvane ZEBN\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Quorvane ZEBN/100%%/quorvane-zebn\"\n"))
        << text.toStdString();
    EXPECT_TRUE(enabled());

    setEnabled(true); // twice is harmless
    EXPECT_TRUE(enabled());
}

TEST_F(Autostart, SwitchedOffOrAnotherExecutableIsNotEnabled) {
    setEnabled(true);
    RunOnBoot::init("Quorvane ZEBN", "/usr/bin/quorvane-zebn"); // the executable moved
    EXPECT_FALSE(enabled());
    RunOnBoot::init("Quorvane ZEBN", kExe);
    EXPECT_TRUE(enabled());

    // Inserts a Hidden line after the key that is already there: Hidden=true switches the entry
    // off although the GNOME key still says true.
    rewrite("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=true\nHidden=true");
    EXPECT_FALSE(enabled());
    rewrite("Hidden=true", "Hidden=false");
    EXPECT_TRUE(enabled());
    rewrite("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false");
    EXPECT_FALSE(enabled());

    setEnabled(true); // enabling again switches it back on
    EXPECT_TRUE(enabled());
}

TEST_F(Autostart, DisableRemovesTheEntry) {
    setEnabled(false); // nothing to remove
    setEnabled(true);
    setEnabled(false);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(enabled());
}

TEST_F(Autostart, UnwritableConfigurationFails) {
    // The temporary QFile creates the file and closes it at once; what is left blocks the creation
    // of a folder with that name.
    ASSERT_TRUE(QFile(config.file("autostart")).open(QIODevice::WriteOnly)); // a file, not a folder
    const auto out = qvtest::runTask(RunOnBoot::setEnabled(true));
    EXPECT_TRUE(out.threw<std::runtime_error>());
}

TEST(ExecQuoting, EveryPathSurvivesTheRoundTrip) {
    const QStringList paths = {
        "/usr/bin/quorvane-zebn",
        "/opt/with space/app",
        "/opt/100%/app",
        "/opt/%f/app",
        "/opt/quote\"d/app",
        "/opt/back\\slash/app",
        "/opt/dollar$HOME/app",
        "/opt/back`tick`/app",
        "/opt/semi;colon & amp|pipe/app",
        "/opt/tab\tand\nnewline/app",
        "/opt/ünïcødé/app",
    };
    for (const QString& p : paths) {
        // Two layers in a fixed order: quoting for the Exec argument first, then escaping for the
        // desktop file value. Reading undoes them in reverse, so swapping either pair breaks the
        // round trip.
        const QString line = RunOnBoot::escapeValue(RunOnBoot::quoteExecArgument(p));
        // A raw line break would end the key's line early and cut the path in two.
        EXPECT_FALSE(line.contains('\n')) << line.toStdString();
        const auto args = RunOnBoot::splitExec(RunOnBoot::unescapeValue(line));
        ASSERT_TRUE(args.has_value()) << line.toStdString();
        EXPECT_EQ(*args, QStringList{p}) << line.toStdString();
    }
    // A path without special characters stays bare, whereas /a b/$x gets quotes for its blank and
    // a backslash before the dollar.
    EXPECT_EQ(RunOnBoot::quoteExecArgument("/usr/bin/app"), "/usr/bin/app");
    EXPECT_EQ(RunOnBoot::quoteExecArgument("/a b/$x"), "\"/a b/\\$x\"");
    EXPECT_EQ(RunOnBoot::splitExec("/usr/bin/app --min %U"),
              QStringList({"/usr/bin/app", "--min", "%U"}));
    // An opening quote that is never closed gives no list at all rather than a partial one.
    EXPECT_FALSE(RunOnBoot::splitExec("\"/unterminated").has_value());
}

} // namespace
