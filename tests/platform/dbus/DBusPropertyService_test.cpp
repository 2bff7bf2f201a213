// The property service on a private bus daemon, checked by the clients scripts use:
// busctl, gdbus and the python bindings. The service answers on this thread's
// event loop, so every client runs while the loop turns.

#include "platform/DBusPropertyService.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "support/PrivateDBus.h"
#include "support/TestSupport.h"

namespace {

using qnd::DBusProperty;
using qnd::DBusPropertyService;

const QString kName = QStringLiteral("org.quillmoor.QNDTest");
const QString kPath = QStringLiteral("/org/quillmoor/QNDTest");
const QString kInterface = QStringLiteral("org.quillmoor.QNDTest.Station");
// Holds a non-ASCII sign, an ampersand, quotes and angle brackets, so the introspection test also
// shows that the text is escaped into the XML and comes back unchanged.
const QString kTemperatureDoc = QStringLiteral("Outdoor temperature in \u00b0C & \"feels\" <like>");

using Outcome = qnd::test::ClientOutcome;
using qnd::test::runClient;

/// The values the table serves; the setters write here and count their calls.
struct Station {
    bool raining = true;
    int count = 42;
    QString label = QStringLiteral("hello");
    double temperature = 21.5;
    // Raised by both setters, so a test can tell a refused write from one that stored the same
    // value.
    int sets = 0;
};

// Builds the four properties in the order name, D-Bus signature, getter, setter, description. An
// empty setter makes a property read-only. The lambdas hold a reference to the station, not a
// copy, so the station must outlive the table and a service built from it, and the getters return
// whatever its fields hold when they are called.
std::vector<DBusProperty> tableFor(Station& s) {
    return {
        {QStringLiteral("Raining"),
         QStringLiteral("b"),
         [&s] { return QVariant(s.raining); },
         {},
         QStringLiteral("Whether rain is falling")},
        // A wider integer than the property's type: clients must still see int32.
        {QStringLiteral("Count"), QStringLiteral("i"), [&s] { return QVariant(qint64(s.count)); },
         [&s](const QVariant& v) {
             // Relies on the service to have checked the type: toInt() gives 0 for a value it
             // cannot convert.
             s.count = v.toInt();
             ++s.sets;
         },
         QStringLiteral("Samples stored today")},
        {QStringLiteral("Label"), QStringLiteral("s"), [&s] { return QVariant(s.label); },
         [&s](const QVariant& v) {
             s.label = v.toString();
             ++s.sets;
         },
         QStringLiteral("The station's label")},
        {QStringLiteral("Temperature"),
         QStringLiteral("d"),
         [&s] { return QVariant(s.temperature); },
         {},
         kTemperatureDoc},
    };
}

// Runs the service on a private bus, on the connection named first, and asks it through separate
// client programs. address_ is kept for clients that take the bus address on their command line.
class DBusPropertyServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.start()) << bus_.errorText().toStdString();
        address_ = bus_.address();
        connection_.emplace(connect(QStringLiteral("first")));
        ASSERT_TRUE(connection_->isConnected()) << connection_->lastError().message().toStdString();
        service_ = std::make_unique<DBusPropertyService>(*connection_, kName, kPath, kInterface,
                                                         tableFor(station_));
        const qnd::Status started = service_->start();
        ASSERT_TRUE(started.ok()) << started.message().toStdString();
    }

    void TearDown() override {
        // The service goes first, while its connection is still there; bus_ outlives both, as it
        // is destroyed with the fixture.
        service_.reset();
        connection_.reset();
    }

    QDBusConnection connect(const QString& name) { return bus_.connect(name); }

    Outcome busctl(QStringList args) { return bus_.busctl(std::move(args)); }

    Outcome getProperty(const QString& property) {
        return busctl({QStringLiteral("get-property"), kName, kPath, kInterface, property});
    }

    /// One python call; its JSON answer.
    QJsonObject probe(QStringList args) {
        const QJsonObject answer = bus_.probe(kName, kPath, std::move(args));
        // probeFailed means that the client itself did not work, which fails the test here. A
        // D-Bus refusal arrives under error instead and is left for the caller to judge.
        EXPECT_FALSE(answer.contains(QStringLiteral("probeFailed")))
            << answer.value(QStringLiteral("probeFailed")).toString().toStdString();
        return answer;
    }

    qnd::test::PrivateDBus bus_;
    QString address_;
    std::optional<QDBusConnection> connection_;
    // Declared before service_, so it is destroyed after the service whose getters and setters
    // refer to it.
    Station station_;
    std::unique_ptr<DBusPropertyService> service_;
};

TEST_F(DBusPropertyServiceTest, BusctlReadsEachPropertyInItsOwnType) {
    struct Case {
        const char* property;
        const char* printed;
    };
    // busctl prints the type signature before the value. Count is the telling case: its getter
    // returns a 64-bit integer, which would print as x 42 if it were not converted to the declared
    // i.
    const Case cases[] = {
        {"Raining", "b true"},
        {"Count", "i 42"},
        {"Label", "s \"hello\""},
        {"Temperature", "d 21.5"},
    };
    for (const Case& c : cases) {
        const Outcome o = getProperty(QString::fromLatin1(c.property));
        EXPECT_EQ(o.exitCode, 0) << c.property << ": " << o.err.toStdString();
        EXPECT_EQ(o.out.trimmed().toStdString(), c.printed) << c.property;
    }
}

TEST_F(DBusPropertyServiceTest, BusctlSetsWritablePropertiesThroughTheirSetters) {
    Outcome o = busctl({QStringLiteral("set-property"), kName, kPath, kInterface,
                        QStringLiteral("Label"), QStringLiteral("s"), QStringLiteral("garden")});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    o = busctl({QStringLiteral("set-property"), kName, kPath, kInterface, QStringLiteral("Count"),
                QStringLiteral("i"), QStringLiteral("-7")});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(station_.label, QStringLiteral("garden"));
    EXPECT_EQ(station_.count, -7);
    EXPECT_EQ(station_.sets, 2);
    EXPECT_EQ(getProperty(QStringLiteral("Label")).out.trimmed(), QByteArray("s \"garden\""));
    EXPECT_EQ(getProperty(QStringLiteral("Count")).out.trimmed(), QByteArray("i -7"));
}

TEST_F(DBusPropertyServiceTest, GdbusGetsAllPropertiesAtOnce) {
    const Outcome o = runClient(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--address"), address_, QStringLiteral("--dest"),
         kName, QStringLiteral("--object-path"), kPath, QStringLiteral("--method"),
         QStringLiteral("org.freedesktop.DBus.Properties.GetAll"), kInterface});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    // The expected order is by name, while the table starts with Raining. A plain 42 is an int32
    // in this notation; a 64-bit value would carry an int64 prefix.
    EXPECT_EQ(o.out.trimmed().toStdString(),
              "({'Count': <42>, 'Label': <'hello'>, 'Raining': <true>, 'Temperature': <21.5>},)");
}

TEST_F(DBusPropertyServiceTest, PythonGetsGetsAllAndSets) {
    QJsonObject r = probe({QStringLiteral("get"), kInterface, QStringLiteral("Temperature")});
    EXPECT_EQ(r.value(QStringLiteral("value")).toObject().value(QStringLiteral("d")).toDouble(),
              21.5);
    // The last argument is JSON text, hence the inner quotes round the string.
    r = probe({QStringLiteral("set"), kInterface, QStringLiteral("Label"), QStringLiteral("s"),
               QStringLiteral("\"shed\"")});
    EXPECT_FALSE(r.contains(QStringLiteral("error"))) << QJsonDocument(r).toJson().toStdString();
    EXPECT_EQ(station_.label, QStringLiteral("shed"));
    r = probe({QStringLiteral("getall"), kInterface});
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "Raining": {"b": true}, "Count": {"i": 42}, "Label": {"s": "shed"},
        "Temperature": {"d": 21.5}})")
                                     .object();
    EXPECT_EQ(r.value(QStringLiteral("value")).toObject(), expected)
        << QJsonDocument(r).toJson().toStdString();
}

TEST_F(DBusPropertyServiceTest, EachRefusalHasItsErrorNameAndSetsNothing) {
    struct Case {
        QStringList args;
        const char* error;
    };
    const QString other = QStringLiteral("org.quillmoor.Other");
    const QString set = QStringLiteral("set");
    const QString get = QStringLiteral("get");
    // Names are case-sensitive, so label is unknown. Writes to read-only properties carry the
    // right type, so only the missing setter can refuse them. Types must match exactly: u or d is
    // refused for Count, declared i, though 5 would fit. The raw Get passes one argument where two
    // are due, and Reboot is no method of the interface.
    const Case cases[] = {
        {{get, kInterface, QStringLiteral("label")}, "org.freedesktop.DBus.Error.UnknownProperty"},
        {{set, kInterface, QStringLiteral("Wind"), QStringLiteral("i"), QStringLiteral("1")},
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {{set, kInterface, QStringLiteral("Raining"), QStringLiteral("b"), QStringLiteral("false")},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {{set, kInterface, QStringLiteral("Temperature"), QStringLiteral("d"), QStringLiteral("3")},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {{set, kInterface, QStringLiteral("Label"), QStringLiteral("i"), QStringLiteral("5")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {{set, kInterface, QStringLiteral("Count"), QStringLiteral("u"), QStringLiteral("5")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {{set, kInterface, QStringLiteral("Count"), QStringLiteral("d"), QStringLiteral("5")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {{QStringLiteral("raw"), QStringLiteral("org.freedesktop.DBus.Properties"),
          QStringLiteral("Get"), QStringLiteral("s"), QStringLiteral("[\"x\"]")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {{get, other, QStringLiteral("Label")}, "org.freedesktop.DBus.Error.UnknownInterface"},
        {{set, other, QStringLiteral("Label"), QStringLiteral("s"), QStringLiteral("\"x\"")},
         "org.freedesktop.DBus.Error.UnknownInterface"},
        {{QStringLiteral("getall"), other}, "org.freedesktop.DBus.Error.UnknownInterface"},
        {{QStringLiteral("raw"), kInterface, QStringLiteral("Reboot"), QString(),
          QStringLiteral("[]")},
         "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const Case& c : cases) {
        const QJsonObject r = probe(c.args);
        EXPECT_EQ(r.value(QStringLiteral("error")).toString().toStdString(), c.error)
            << c.args.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(station_.sets, 0);
    EXPECT_EQ(station_.label, QStringLiteral("hello"));
}

TEST_F(DBusPropertyServiceTest, IntrospectionHoldsExactlyTheTable) {
    const QJsonObject r = probe({QStringLiteral("introspect")});
    const QString xml = r.value(QStringLiteral("xml")).toString();
    // The expected text comes from the generator itself, run on a fresh table, so this shows only
    // that the served document equals it. What the document says is checked below.
    EXPECT_EQ(xml, DBusPropertyService::introspectionXml(kInterface, tableFor(station_)));

    const QJsonObject interfaces = r.value(QStringLiteral("interfaces")).toObject();
    // keys() returns the names sorted, so the service's own interface comes last: org.quillmoor
    // follows org.freedesktop. An extra interface fails the test as much as a missing one.
    EXPECT_EQ(interfaces.keys(),
              (QStringList{QStringLiteral("org.freedesktop.DBus.Introspectable"),
                           QStringLiteral("org.freedesktop.DBus.Peer"),
                           QStringLiteral("org.freedesktop.DBus.Properties"), kInterface}));
    // The annotations expected on a property. EmitsChangedSignal set to false tells clients that
    // no change signal will come, so they must read again to see a new value.
    const auto notes = [](const QString& doc) {
        return QJsonObject{{QStringLiteral("org.freedesktop.DBus.Property.EmitsChangedSignal"),
                            QStringLiteral("false")},
                           {QStringLiteral("org.gtk.GDBus.DocString"), doc}};
    };
    // An array, so the table order counts. The access column follows from the setter: properties
    // without one are read, the others readwrite.
    const QJsonArray expected{
        QJsonArray{QStringLiteral("Raining"), QStringLiteral("b"), QStringLiteral("read"),
                   notes(QStringLiteral("Whether rain is falling"))},
        QJsonArray{QStringLiteral("Count"), QStringLiteral("i"), QStringLiteral("readwrite"),
                   notes(QStringLiteral("Samples stored today"))},
        QJsonArray{QStringLiteral("Label"), QStringLiteral("s"), QStringLiteral("readwrite"),
                   notes(QStringLiteral("The station's label"))},
        QJsonArray{QStringLiteral("Temperature"), QStringLiteral("d"), QStringLiteral("read"),
                   notes(kTemperatureDoc)},
    };
    const QJsonObject ours = interfaces.value(kInterface).toObject();
    EXPECT_EQ(ours.value(QStringLiteral("properties")).toArray(), expected);
    EXPECT_TRUE(ours.value(QStringLiteral("methods")).toArray().isEmpty());
    EXPECT_EQ(interfaces.value(QStringLiteral("org.freedesktop.DBus.Properties"))
                  .toObject()
                  .value(QStringLiteral("methods"))
                  .toArray(),
              (QJsonArray{QStringLiteral("Get"), QStringLiteral("GetAll"), QStringLiteral("Set")}));

    // busctl reads the same document and shows the values beside it.
    const Outcome o = busctl({QStringLiteral("introspect"), kName, kPath, kInterface});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    const QString text = QString::fromUtf8(o.out);
    // The columns are padded, so the patterns accept runs of white space. Label has the flag
    // writable; Raining has a dash, which also shows that busctl lists no change signal for it.
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral(R"(\.Label\s+property\s+s\s+"hello"\s+writable)"))))
        << o.out.toStdString();
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral(R"(\.Raining\s+property\s+b\s+true\s+-)"))))
        << o.out.toStdString();
}

TEST_F(DBusPropertyServiceTest, AnswersPeerCalls) {
    // Ping has an empty reply, which the probe gives as a null value.
    EXPECT_EQ(probe({QStringLiteral("peer"), QStringLiteral("Ping")}),
              QJsonObject({{QStringLiteral("value"), QJsonValue()}}));
    const QString id = probe({QStringLiteral("peer"), QStringLiteral("GetMachineId")})
                           .value(QStringLiteral("value"))
                           .toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch())
        << id.toStdString();
}

TEST_F(DBusPropertyServiceTest, ASecondCopyFindsTheNameOwnedAndTheFirstServesOn) {
    Station second;
    second.label = QStringLiteral("second");
    {
        // Uses a connection of its own, because a second request from the connection that already
        // owns the name is no conflict to the bus. The block destroys this copy before the read
        // below, which then shows that its end took nothing from the first one.
        DBusPropertyService other(connect(QStringLiteral("second")), kName, kPath, kInterface,
                                  tableFor(second));
        const qnd::Status status = other.start();
        EXPECT_FALSE(status.ok());
        EXPECT_TRUE(status.message().contains(QStringLiteral("already owned")))
            << status.message().toStdString();
        EXPECT_FALSE(other.started());
    }
    EXPECT_EQ(getProperty(QStringLiteral("Label")).out.trimmed(), QByteArray("s \"hello\""));

    // Once the first copy is gone its name is free again.
    service_.reset();
    // Serves the same station as the failed copy, so the answer second shows that this service
    // replies and not the first one, whose label was hello.
    DBusPropertyService third(connect(QStringLiteral("third")), kName, kPath, kInterface,
                              tableFor(second));
    const qnd::Status status = third.start();
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    EXPECT_EQ(getProperty(QStringLiteral("Label")).out.trimmed(), QByteArray("s \"second\""));
}

TEST(DBusPropertyServiceStart, SaysWhyItCannotStart) {
    Station station;
    struct Case {
        const char* what;
        std::vector<DBusProperty> table;
        const char* address;
        const char* message;
    };
    auto badType = tableFor(station);
    // Index 1 is Count, given the unsupported type u; below, index 2 is Label, renamed to Count so
    // that the name occurs twice.
    badType[1].signature = QStringLiteral("u");
    auto repeated = tableFor(station);
    repeated[2].name = repeated[1].name;
    // The three cases share an address where no bus listens. The two faulty tables still have to
    // give their own message, so the table must be checked before the connection. The array is not
    // const because the loop moves each table out of it.
    Case cases[] = {
        {"no bus", tableFor(station), "unix:path=/nonexistent/qnd-test-bus",
         "no D-Bus session bus"},
        {"unsupported type", badType, "unix:path=/nonexistent/qnd-test-bus", "type other than"},
        {"repeated name", repeated, "unix:path=/nonexistent/qnd-test-bus", "repeated"},
    };
    // Qt keeps connections by name, so the counter gives each case a new one, from
    // dbus-test-none-1 to dbus-test-none-3.
    int n = 0;
    for (Case& c : cases) {
        const QString connectionName = QStringLiteral("dbus-test-none-%1").arg(++n);
        {
            // Lives in its own block so that it is destroyed before its connection is closed by
            // name below.
            DBusPropertyService service(
                QDBusConnection::connectToBus(QString::fromLatin1(c.address), connectionName),
                kName, kPath, kInterface, std::move(c.table));
            const qnd::Status status = service.start();
            EXPECT_FALSE(status.ok()) << c.what;
            EXPECT_TRUE(status.message().contains(QString::fromLatin1(c.message)))
                << c.what << ": " << status.message().toStdString();
            EXPECT_TRUE(status.message().contains(kName)) << c.what;
        }
        QDBusConnection::disconnectFromBus(connectionName);
    }
}

}  // namespace
