/*
 * Checks how the registry makes, finds and destroys its single instances. The small holder types
 * write to a shared journal when made and dropped, so the tests can compare the exact order of
 * events. Other holders look up a second one, need a factory, ask for themselves or throw, to
 * reach the registry's special paths. The registry is process-wide, so the fixture resets it after
 * each test and clears the journal before.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "app/providers/support/registry.h"

namespace {

QStringList journal;

struct Base : QObject {
    explicit Base(QString n) : name(std::move(n)) { journal << "make " + name; }
    // A base destructor runs after the derived one, so Feature's own line comes before "drop
    // feature".
    ~Base() override { journal << "drop " + name; }
    QString name;
};
struct Clock : Base {
    Clock() : Base("clock") {}
};
struct Global : Base {
    Global() : Base("global") {}
};
// Looks another holder up while being made.
struct Feature : Base {
    // The base is built first, so the journal has "make feature" before "make global", although
    // Global is finished earlier.
    Feature() : Base("feature"), global(qv::get<Global>()) {}
    ~Feature() override { journal << "feature still sees " + global.name; }
    Global& global;
};
// Without a default constructor the registry cannot make it unaided; it needs a registered
// factory.
struct NeedsArgument : Base {
    explicit NeedsArgument(int v) : Base("arg " + QString::number(v)) {}
};
struct SelfNeeding : Base {
    // The lookup happens while the instance is still being made, which closes the circle.
    SelfNeeding() : Base("self") { qv::get<SelfNeeding>(); }
};
struct Faulty : Base {
    // Thrown after the base is complete, so the object is never finished and must not be kept.
    Faulty() : Base("faulty") { throw std::runtime_error("no"); }
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    void TearDown() override { qv::Registry::instance().reset(); }
    qv::Registry& reg = qv::Registry::instance();
};

TEST_F(RegistryTest, CreatesOnFirstUseOnceAndDestroysInReverseOrder) {
    // peek only looks and does not create.
    EXPECT_EQ(reg.peek<Global>(), nullptr);
    Clock& clock = qv::get<Clock>();
    Feature& feature = qv::get<Feature>(); // makes Global on the way
    EXPECT_EQ(&qv::get<Clock>(), &clock);
    EXPECT_EQ(&feature.global, reg.peek<Global>());
    EXPECT_EQ(reg.size(), 3u);
    EXPECT_EQ(journal, QStringList({"make clock", "make feature", "make global"}));

    journal.clear();
    // Destruction runs against the order of completion: Clock, Global, Feature were finished in
    // that order, so Feature goes first and can still use its reference to Global.
    reg.reset();
    // Global was finished before Feature, so it outlives it.
    EXPECT_EQ(journal, QStringList({"feature still sees global", "drop feature", "drop global",
                                    "drop clock"}));
    EXPECT_EQ(reg.size(), 0u);
}

TEST_F(RegistryTest, ResetRebuildsFromScratch) {
    qv::get<Global>().name = "changed";
    reg.reset();
    // Asked for anew, since references from before the reset point to a destroyed object.
    EXPECT_EQ(qv::get<Global>().name, "global");
}

TEST_F(RegistryTest, RegisteredFactoriesMakeTheInstanceUntilReset) {
    reg.registerFactory<NeedsArgument>([] { return std::make_unique<NeedsArgument>(7); });
    EXPECT_EQ(qv::get<NeedsArgument>().name, "arg 7");
    // A second factory is refused once the type has one and its instance exists; silently
    // replacing it would leave the old instance in use.
    EXPECT_THROW(
        reg.registerFactory<NeedsArgument>([] { return std::make_unique<NeedsArgument>(8); }),
        std::logic_error);
    reg.reset();
    EXPECT_THROW(qv::get<NeedsArgument>(), std::logic_error); // the factory went with the reset

    // A test double stands in for a holder.
    struct FakeGlobal : Global {};
    // Registered under Global, not FakeGlobal, and before Feature is made, because Feature keeps
    // the reference it gets in its constructor.
    reg.registerFactory<Global>([] { return std::make_unique<FakeGlobal>(); });
    EXPECT_NE(dynamic_cast<FakeGlobal*>(&qv::get<Feature>().global), nullptr);
}

TEST_F(RegistryTest, CyclesAndFailedConstructionLeaveNothingBehind) {
    EXPECT_THROW(qv::get<SelfNeeding>(), std::logic_error);
    EXPECT_EQ(reg.peek<SelfNeeding>(), nullptr);
    // The constructor's own exception reaches the caller unchanged.
    EXPECT_THROW(qv::get<Faulty>(), std::runtime_error);
    EXPECT_EQ(reg.size(), 0u);
    EXPECT_NO_THROW(qv::get<Clock>()); // the registry is still usable
}

} // namespace
