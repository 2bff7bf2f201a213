// The scripting keys on a private session bus, met by the clients scripts use:
// busctl, gdbus and the python bindings. The keys read an empty station here (the
// station's values are the end-to-end test's business); what counts is the names,
// types, access, errors and the shipped dictionary.

#include "core/scripting/ScriptingService.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <memory>
#include <utility>

#include "core/scripting/ScriptingKeys.h"
#include "core/scripting/scripting_fixture.h"
#include "platform/Clock.h"
#include "support/PrivateDBus.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::ClientOutcome;

// Taken from the service's own constants, so these tests follow a change of name or path instead
// of detecting it.
const QString kName(ScriptingService::kServiceName);
const QString kPath(ScriptingService::kObjectPath);
const QString kInterface(ScriptingService::kInterfaceName);

// Gives each test a bus, a clock and a set of keys of its own. The service comes up only when a
// test calls serve(), so a test can also look at the bus while the name is still free.
class ScriptingServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.start()) << bus_.errorText().toStdString();
        // Sources not named here stay unset, which is what makes the station empty:
        // NumberOfChannels reads 0 and PressureDelta3 is not a number.
        ScriptingKeys::Sources sources;
        sources.emailFail = [this] { return mailFailed_; };
        // With the clock at 1060 this boot time makes UpTime 1060 - 1000 = 60, the value the read
        // test expects.
        sources.bootTime = [] { return 1000.0; };
        sources.clock = &clock_;
        // Each text handed over is appended, so a test sees how often the keys passed one on as
        // well as what it was.
        sources.keepConditions = [this](const QString& text) { kept_.append(text); };
        keys_ = std::make_unique<ScriptingKeys>(std::move(sources));
    }

    /// The service on the test's bus.
    void serve() {
        // The service works on the fixture's keys themselves, so a value set over the bus can be
        // read back through keys_.
        service_ =
            std::make_unique<ScriptingService>(*keys_, bus_.connect(QStringLiteral("program")));
        const qnd::Status started = service_->start();
        ASSERT_TRUE(started.ok()) << started.message().toStdString();
    }

    // Puts the destination between the verb and its arguments: {"get-property", "UpTime"} becomes
    // get-property, name, path, interface, UpTime. The list must hold at least the verb, since
    // first() needs an element.
    ClientOutcome busctl(const QStringList& args) {
        return bus_.busctl(QStringList{args.first(), kName, kPath, kInterface} + args.mid(1));
    }
    // Unlike busctl(), this adds no interface, so the get and set callers put it in their
    // arguments.
    QJsonObject probe(const QStringList& args) { return bus_.probe(kName, kPath, args); }
    // A reply without an "error" member gives an empty string, so a call that unexpectedly
    // succeeds fails the comparison with an error name.
    QString errorOf(const QStringList& args) {
        return probe(args).value(QStringLiteral("error")).toString();
    }

    // Members are destroyed in reverse order: the service goes first, then the keys, then the
    // clock and list their sources point to, and the bus last. Keep that order when adding a
    // member.
    qnd::test::PrivateDBus bus_;
    qnd::ManualClock clock_{1060.0};
    bool mailFailed_ = true;
    QStringList kept_;
    std::unique_ptr<ScriptingKeys> keys_;
    std::unique_ptr<ScriptingService> service_;
};

TEST_F(ScriptingServiceTest, TheDictionaryHoldsExactlyTheClaimedKeysAndIsShipped) {
    serve();
    const QJsonObject r = probe({QStringLiteral("introspect")});
    // A missing interface yields an empty object at each step, so the test then fails on the
    // comparison of the lists and does not crash here.
    const QJsonObject ours =
        r.value(QStringLiteral("interfaces")).toObject().value(kInterface).toObject();
    // Arrays compare element by element, so the order of the keys is checked along with name, type
    // and access. An extra, missing or moved key breaks the equality.
    QJsonArray expected;
    for (const QString& key : scripting_test::claimedKeys()) {
        expected.append(QJsonArray{
            key, scripting_test::busType(key),
            scripting_test::settable(key) ? QStringLiteral("readwrite") : QStringLiteral("read")});
    }
    QJsonArray got;
    // Each row is name, type, access and annotations. The first three go into the compared list
    // and the fourth is checked by itself.
    for (const QJsonValue& p : ours.value(QStringLiteral("properties")).toArray()) {
        const QJsonArray a = p.toArray();
        got.append(QJsonArray{a.at(0), a.at(1), a.at(2)});
        const QJsonObject notes = a.at(3).toObject();
        // Annotation values are strings on D-Bus, hence the text "false" and not a JSON boolean.
        EXPECT_EQ(notes.value(QStringLiteral("org.freedesktop.DBus.Property.EmitsChangedSignal")),
                  QJsonValue(QStringLiteral("false")))
            << a.at(0).toString().toStdString();
        EXPECT_FALSE(notes.value(QStringLiteral("org.gtk.GDBus.DocString")).toString().isEmpty())
            << a.at(0).toString().toStdString();
    }
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(ours.value(QStringLiteral("methods")).toArray().isEmpty());

    // The shipped dictionary is what the running program answers.
    const QString shipped = QString::fromUtf8(qnd::test::readFile(
        qnd::test::sourceDir() +
        QStringLiteral("/share/qnd2/dbus-1/interfaces/com.quillmoor.qnd.QND2.Scripting.xml")));
    // The comparison is exact, white space included, so a change to the keys or their descriptions
    // needs the shipped file changed with it. The failure message prints the text dictionary()
    // builds.
    EXPECT_EQ(shipped, r.value(QStringLiteral("xml")).toString())
        << "share/qnd2/dbus-1/interfaces holds another text than Introspect answers:\n"
        << ScriptingService::dictionary(*keys_).toStdString();
}

TEST_F(ScriptingServiceTest, ClientsGetSetAndGetAll) {
    serve();
    struct Read {
        const char* key;
        const char* printed;
    };
    // The printed form is busctl's: the type letter, a space, the value. An empty string therefore
    // shows as s followed by two quotes.
    const Read reads[] = {
        {"QNDASIFVers", "d 2"},
        {"MailFailed", "b true"},
        {"StationDriverStatus", "b false"},
        {"NumberOfChannels", "i 0"},
        {"CurrentConditions", "s \"\""},
        {"UpTime", "d 60"},
        // No past sample: a change is not a number, never a made-up value.
        {"PressureDelta3", "d nan"},
    };
    for (const Read& c : reads) {
        const ClientOutcome o = busctl({QStringLiteral("get-property"), QLatin1String(c.key)});
        EXPECT_EQ(o.exitCode, 0) << c.key << ": " << o.err.toStdString();
        EXPECT_EQ(o.out.trimmed().toStdString(), c.printed) << c.key;
    }

    // Channel 5 is accepted although NumberOfChannels is 0: setting the number does not depend on
    // such a channel being there.
    ClientOutcome o = busctl({QStringLiteral("set-property"), QStringLiteral("WorkingChannel"),
                              QStringLiteral("i"), QStringLiteral("5")});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(keys_->WorkingChannel(), 5);
    const QJsonObject set =
        probe({QStringLiteral("set"), kInterface, QStringLiteral("CurrentConditions"),
               QStringLiteral("s"), QStringLiteral("\"Hazy\"")});
    EXPECT_FALSE(set.contains(QStringLiteral("error")))
        << set.value("error").toString().toStdString();
    // Exactly one entry, without the quotes that marked the probe's argument as a string.
    EXPECT_EQ(kept_, QStringList{QStringLiteral("Hazy")});

    o = bus_.gdbus({QStringLiteral("call"), QStringLiteral("--dest"), kName,
                    QStringLiteral("--object-path"), kPath, QStringLiteral("--method"),
                    QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), kInterface});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QString all = QString::fromUtf8(o.out);
    // Both quotes matter in the pattern. Without the first, WindSpeed would be found inside
    // AverageWindSpeed; without the closing one, Pressure would be found in PressureDelta1.
    for (const QString& key : scripting_test::claimedKeys())
        EXPECT_TRUE(all.contains(QLatin1Char('\'') + key + QStringLiteral("': <")))
            << key.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("'WorkingChannel': <5>"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("PrecipitationDailyDelta1")));
}

TEST_F(ScriptingServiceTest, EachRefusalHasItsErrorName) {
    // Not running: the name is unknown, nothing starts it.
    EXPECT_EQ(errorOf({QStringLiteral("get"), kInterface, QStringLiteral("ExternalTemp")}),
              QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
    // Must stay below the first check, which needs the name without an owner.
    serve();
    struct Case {
        QStringList args;
        const char* error;
    };
    const QString get = QStringLiteral("get");
    const QString set = QStringLiteral("set");
    // Names are case-sensitive, and a read-only key refuses even a value of its own type. A
    // settable key takes no other type: the string "5" is not turned into the integer 5.
    const Case cases[] = {
        {{get, kInterface, QStringLiteral("externalTemp")},
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {{get, kInterface, QStringLiteral("PrecipitationDailyDelta1")},
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {{get, kInterface, QStringLiteral("AverageWindDirectionDelta1")},
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {{set, kInterface, QStringLiteral("ExternalTemp"), QStringLiteral("d"),
          QStringLiteral("3")},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {{set, kInterface, QStringLiteral("WorkingChannelName"), QStringLiteral("s"),
          QStringLiteral("\"x\"")},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {{set, kInterface, QStringLiteral("WorkingChannel"), QStringLiteral("s"),
          QStringLiteral("\"5\"")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {{set, kInterface, QStringLiteral("CurrentConditions"), QStringLiteral("i"),
          QStringLiteral("1")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {{get, QStringLiteral("com.quillmoor.qnd.QND2.Other"), QStringLiteral("ExternalTemp")},
         "org.freedesktop.DBus.Error.UnknownInterface"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.args).toStdString(), c.error)
            << c.args.join(QLatin1Char(' ')).toStdString();
    }
    // The refused sets left nothing behind: the channel is still at its initial 0 and no text was
    // passed on.
    EXPECT_EQ(keys_->WorkingChannel(), 0);
    EXPECT_TRUE(kept_.isEmpty());
}

TEST_F(ScriptingServiceTest, ASecondProgramOnTheBusSaysSoAndTheFirstServesOn) {
    serve();
    ScriptingKeys otherKeys{ScriptingKeys::Sources{}};
    {
        // The second service needs its own connection, because a bus name belongs to a connection.
        // The block destroys it before the last read, so that read also shows that its going
        // leaves the first one's name alone.
        ScriptingService second(otherKeys, bus_.connect(QStringLiteral("second")));
        const qnd::Status status = second.start();
        EXPECT_FALSE(status.ok());
        EXPECT_TRUE(status.message().contains(kName)) << status.message().toStdString();
        EXPECT_TRUE(status.message().contains(QStringLiteral("already owned")))
            << status.message().toStdString();
    }
    const ClientOutcome o = busctl({QStringLiteral("get-property"), QStringLiteral("MailFailed")});
    EXPECT_EQ(o.out.trimmed(), QByteArray("b true")) << o.err.toStdString();
}

}  // namespace
