/*
 * Serves a fixed table of properties at one D-Bus object path, answering each call itself instead
 * of through Qt's export of QObject members. DBusPropertyService only forwards to its inner
 * Object, whose start() puts the object on the connection and then asks for the name. From there a
 * call arrives in handleMessage(), answer() picks the standard interface it belongs to, and
 * properties() runs the table's getters and setters and builds the reply. The introspection text
 * is made once from the same table, so the types it promises are the ones values are held to. A
 * refused call gets a D-Bus error reply; a failed start() returns a Status and leaves nothing
 * registered.
 */
#include "platform/DBusPropertyService.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSet>
#include <QSysInfo>
#include <QVariantMap>
#include <QXmlStreamWriter>
#include <utility>

namespace qnd {

namespace {

// answer() compares incoming calls with these names and writeStandardInterfaces() announces them,
// so the two stay in step.
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kPeerInterface = QStringLiteral("org.freedesktop.DBus.Peer");

// Standard error names, which client libraries match on; the text sent beside them is for people.
const QString kUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString kPropertyReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

/// The Qt type a D-Bus signature travels as; invalid for a signature the table may not use.
QMetaType metaTypeOf(const QString& signature) {
    // checkTable(), read() and the type check of Set all go by this mapping, so supporting a
    // further type starts with a line here. Signatures are compared whole: "as" is as invalid as
    // an empty one.
    if (signature == u"b") return QMetaType::fromType<bool>();
    if (signature == u"i") return QMetaType::fromType<int>();
    if (signature == u"s") return QMetaType::fromType<QString>();
    if (signature == u"d") return QMetaType::fromType<double>();
    return {};
}

// Writes one complete arg element; the caller must have a method element open.
void writeArg(QXmlStreamWriter& xml, const char* name, const char* type, const char* direction) {
    xml.writeStartElement(QStringLiteral("arg"));
    xml.writeAttribute(QStringLiteral("name"), QLatin1StringView(name));
    xml.writeAttribute(QStringLiteral("type"), QLatin1StringView(type));
    xml.writeAttribute(QStringLiteral("direction"), QLatin1StringView(direction));
    xml.writeEndElement();
}

// Takes QString where writeArg() takes plain literals, because a value may be a property's
// documentation with any characters in it. The writer escapes quotes and angle brackets.
void writeAnnotation(QXmlStreamWriter& xml, const QString& name, const QString& value) {
    xml.writeStartElement(QStringLiteral("annotation"));
    xml.writeAttribute(QStringLiteral("name"), name);
    xml.writeAttribute(QStringLiteral("value"), value);
    xml.writeEndElement();
}

// Called with the node element open and the service's own interface closed; leaves the nesting as
// it found it. The types written here have to agree with the signatures the handlers insist on:
// Get declares two "s" inputs, and properties() expects "ss".
void writeStandardInterfaces(QXmlStreamWriter& xml) {
    xml.writeStartElement(QStringLiteral("interface"));
    xml.writeAttribute(QStringLiteral("name"), kPropertiesInterface);
    xml.writeStartElement(QStringLiteral("method"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Get"));
    writeArg(xml, "interface_name", "s", "in");
    writeArg(xml, "property_name", "s", "in");
    writeArg(xml, "value", "v", "out");
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("method"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("GetAll"));
    writeArg(xml, "interface_name", "s", "in");
    // A map from property name to variant, the form in which a QVariantMap travels.
    writeArg(xml, "properties", "a{sv}", "out");
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("method"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Set"));
    writeArg(xml, "interface_name", "s", "in");
    writeArg(xml, "property_name", "s", "in");
    writeArg(xml, "value", "v", "in");
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("interface"));
    xml.writeAttribute(QStringLiteral("name"), kIntrospectableInterface);
    xml.writeStartElement(QStringLiteral("method"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Introspect"));
    writeArg(xml, "xml_data", "s", "out");
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("interface"));
    xml.writeAttribute(QStringLiteral("name"), kPeerInterface);
    // Ping has no arguments in either direction, matching the empty reply answer() sends.
    xml.writeStartElement(QStringLiteral("method"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Ping"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("method"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("GetMachineId"));
    writeArg(xml, "machine_uuid", "s", "out");
    xml.writeEndElement();
    xml.writeEndElement();
}

}  // namespace

// The object on the bus. Every call to its path comes here, so that nothing of the
// QObject underneath (its Qt properties) is ever exposed by the connection itself.
class DBusPropertyService::Object final : public QDBusVirtualObject {
public:
    // Nothing reaches the bus before start(). The text is built from the members because the
    // parameters have been moved from by then, which relies on xml_ being declared after
    // interfaceName_ and properties_.
    Object(QDBusConnection connection, QString serviceName, QString objectPath,
           QString interfaceName, std::vector<DBusProperty> properties)
        : connection_(std::move(connection)),
          serviceName_(std::move(serviceName)),
          objectPath_(std::move(objectPath)),
          interfaceName_(std::move(interfaceName)),
          properties_(std::move(properties)),
          xml_(introspectionXml(interfaceName_, properties_)) {}

    // The name goes first, so that it does not stay owned while the path behind it is already
    // gone. A start() that failed has undone its own steps, which leaves nothing to give back.
    ~Object() override {
        if (!started_) return;
        if (QDBusConnectionInterface* bus = connection_.interface()) {
            bus->unregisterService(serviceName_);
        }
        connection_.unregisterObject(objectPath_);
    }

    Status start() {
        const QString off =
            QStringLiteral("The scripting interface (D-Bus name %1) is off: ").arg(serviceName_);
        // A second call after a success changes nothing and succeeds again.
        if (started_) return Status::success();
        // Checked before the connection, so that a mistake in the table shows up on a machine
        // without a session bus too.
        if (Status table = checkTable(off); !table.ok()) return table;
        if (!connection_.isConnected()) {
            return Status::ioError(
                off + QStringLiteral("there is no D-Bus session bus (%1). Run the program in a "
                                     "desktop session, or set DBUS_SESSION_BUS_ADDRESS.")
                          .arg(connection_.lastError().message()));
        }
        QDBusConnectionInterface* bus = connection_.interface();
        // A peer-to-peer connection can be connected and still have no bus that hands out names.
        if (bus == nullptr) {
            return Status::ioError(off + QStringLiteral("the D-Bus connection is not to a bus."));
        }
        // The object goes up before the name: a client waiting for the name may call as soon as it
        // appears, and would otherwise find no object at the path.
        if (!connection_.registerVirtualObject(objectPath_, this)) {
            return Status::ioError(
                off + QStringLiteral("the object path %1 is already served on this connection.")
                          .arg(objectPath_));
        }
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus->registerService(serviceName_, QDBusConnectionInterface::DontQueueService,
                                 QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid()) {
            // The destructor skips a service that never started, so the path has to be given back
            // here. It also lets a later start() register it again.
            connection_.unregisterObject(objectPath_);
            return Status::ioError(
                off + QStringLiteral("the bus refused the name: %1").arg(reply.error().message()));
        }
        // A valid reply can still say no. With queueing ruled out, anything but ServiceRegistered
        // means that the name has another owner.
        if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            connection_.unregisterObject(objectPath_);
            return Status::ioError(
                off + QStringLiteral("the name is already owned by another program on the bus, "
                                     "most likely another running copy of this one. Quit that "
                                     "copy and start this one again to script it."));
        }
        // Set last, so that true means both the object and the name are in place, which is what
        // the destructor undoes.
        started_ = true;
        return Status::success();
    }

    bool started() const { return started_; }

    QString introspect(const QString&) const override {
        // Only called for an introspection the object leaves to the connection,
        // which it never does; the interface alone is what it would add.
        return {};
    }

    // Returning true tells Qt that the message is dealt with, false leaves it to the connection.
    // Method calls end as true even when unknown, because answer() makes an error reply for those.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        // Answered before asking whether a reply is wanted: a Set sent without expecting one still
        // changes the property, and only the reply is dropped.
        const QDBusMessage reply = answer(message);
        if (!message.isReplyRequired()) return true;
        connection.send(reply);
        return true;
    }

private:
    // Stops at the first bad row. Names must be unique because find() returns the first match, and
    // a getter must exist because read() calls it without looking (an empty std::function throws).
    // A missing setter is fine and means read-only. Once this passes, metaTypeOf() is valid for
    // each row, which read() and Set rely on.
    Status checkTable(const QString& off) const {
        QSet<QString> names;
        for (const DBusProperty& p : properties_) {
            if (p.name.isEmpty() || !p.get || !metaTypeOf(p.signature).isValid() ||
                names.contains(p.name)) {
                return Status::invalidData(
                    off + QStringLiteral("its property \"%1\" (type \"%2\") is unnamed, repeated, "
                                         "has no getter or has a type other than b, i, s or d.")
                              .arg(p.name, p.signature));
            }
            names.insert(p.name);
        }
        return Status::success();
    }

    // The pointer leads into properties_, which does not change after construction, so it holds
    // for the object's life. Null means that no property has exactly this name.
    const DBusProperty* find(const QString& name) const {
        for (const DBusProperty& p : properties_) {
            if (p.name == name) return &p;
        }
        return nullptr;
    }

    static QDBusMessage error(const QDBusMessage& message, const QString& name,
                              const QString& text) {
        return message.createErrorReply(name, text);
    }

    // D-Bus lets a caller leave the interface out, and then the member name alone decides; no two
    // of the three interfaces share a member, so the choice is clear. With an interface given,
    // both must match: Ping sent to the Properties interface falls through to the UnknownMethod
    // reply.
    QDBusMessage answer(const QDBusMessage& message) {
        const QString interface = message.interface();
        const QString member = message.member();
        const QString signature = message.signature();
        const bool any = interface.isEmpty();
        if ((any || interface == kPropertiesInterface) &&
            (member == u"Get" || member == u"Set" || member == u"GetAll")) {
            return properties(message, member, signature);
        }
        if ((any || interface == kIntrospectableInterface) && member == u"Introspect") {
            if (!signature.isEmpty())
                return error(message, kInvalidArgs,
                             QStringLiteral("Introspect takes no arguments"));
            return message.createReply(xml_);
        }
        if ((any || interface == kPeerInterface) && member == u"Ping") {
            if (!signature.isEmpty())
                return error(message, kInvalidArgs, QStringLiteral("Ping takes no arguments"));
            return message.createReply();
        }
        if ((any || interface == kPeerInterface) && member == u"GetMachineId") {
            if (!signature.isEmpty()) {
                return error(message, kInvalidArgs,
                             QStringLiteral("GetMachineId takes no arguments"));
            }
            // The machine id is ASCII text, so the Latin-1 conversion keeps it unchanged.
            return message.createReply(QString::fromLatin1(QSysInfo::machineUniqueId()));
        }
        return error(message, kUnknownMethod,
                     QStringLiteral("No method %1 in interface \"%2\" on %3")
                         .arg(member, interface, objectPath_));
    }

    QDBusMessage properties(const QDBusMessage& message, const QString& member,
                            const QString& signature) {
        // Matching the whole signature first is what makes the args.at() calls below valid: "ss"
        // guarantees indexes 0 and 1, "ssv" index 2 as well, and "s" index 0 alone, which is why
        // GetAll has to return before the property name is read.
        const QString expected = member == u"Get"   ? QStringLiteral("ss")
                                 : member == u"Set" ? QStringLiteral("ssv")
                                                    : QStringLiteral("s");
        if (signature != expected) {
            return error(message, kInvalidArgs,
                         QStringLiteral("%1 takes arguments of type \"%2\", not \"%3\"")
                             .arg(member, expected, signature));
        }
        const QList<QVariant> args = message.arguments();
        const QString interface = args.at(0).toString();
        // This is the interface the properties belong to, passed as an argument, not the one the
        // message was addressed to, which answer() has already looked at.
        if (interface != interfaceName_) {
            return error(message, kUnknownInterface,
                         QStringLiteral("No interface \"%1\" on %2; its properties are in \"%3\"")
                             .arg(interface, objectPath_, interfaceName_));
        }
        if (member == u"GetAll") {
            QVariantMap all;
            for (const DBusProperty& p : properties_) {
                QVariant value;
                // One property that cannot be read fails the whole GetAll, so a client never gets
                // a map with an entry silently left out.
                if (!read(p, value)) return unreadable(message, p);
                all.insert(p.name, value);
            }
            return message.createReply(QVariant::fromValue(all));
        }
        const QString name = args.at(1).toString();
        const DBusProperty* p = find(name);
        if (p == nullptr) {
            return error(
                message, kUnknownProperty,
                QStringLiteral("No property \"%1\" in interface \"%2\"").arg(name, interfaceName_));
        }
        if (member == u"Get") {
            QVariant value;
            if (!read(*p, value)) return unreadable(message, *p);
            // The QDBusVariant wrapping makes the value travel as type "v", as the introspection
            // declares; a bare int would go out as "i".
            return message.createReply(QVariant::fromValue(QDBusVariant(value)));
        }
        if (!p->set) {
            return error(message, kPropertyReadOnly,
                         QStringLiteral("The property \"%1\" is read-only").arg(name));
        }
        const QVariant value = args.at(2).value<QDBusVariant>().variant();
        // Set is stricter than read() and converts nothing: an integer 5 (type "i") sent to a
        // property of type "d" is refused, and the setter is not called.
        if (value.metaType() != metaTypeOf(p->signature)) {
            return error(message, kInvalidArgs,
                         QStringLiteral("The property \"%1\" takes a value of type \"%2\"")
                             .arg(name, p->signature));
        }
        // The setter returns nothing, so the empty reply says that it ran, not what it did with
        // the value. A client that needs to know reads the property back.
        p->set(value);
        return message.createReply();
    }

    /// The getter's value in the property's own type, so that clients always see the
    /// type the introspection promises.
    static bool read(const DBusProperty& p, QVariant& value) {
        value = p.get();
        // A getter may return another type that converts: an int 3 behind a "d" property leaves as
        // 3.0. A value that does not convert, such as an empty QVariant, gives false, and the
        // callers answer with unreadable().
        return value.convert(metaTypeOf(p.signature));
    }

    // The getter is asked afresh at each call, so the same request may succeed later.
    QDBusMessage unreadable(const QDBusMessage& message, const DBusProperty& p) const {
        return error(message, kFailed,
                     QStringLiteral("The property \"%1\" has no value of type \"%2\" now")
                         .arg(p.name, p.signature));
    }

    QDBusConnection connection_;
    QString serviceName_;
    QString objectPath_;
    QString interfaceName_;
    std::vector<DBusProperty> properties_;
    QString xml_;
    bool started_ = false;
};

DBusPropertyService::DBusPropertyService(QDBusConnection connection, QString serviceName,
                                         QString objectPath, QString interfaceName,
                                         std::vector<DBusProperty> properties)
    : object_(std::make_unique<Object>(std::move(connection), std::move(serviceName),
                                       std::move(objectPath), std::move(interfaceName),
                                       std::move(properties))) {}

// Defined here, where Object is a complete type; the unique_ptr could not delete it from the
// header, which only declares the class.
DBusPropertyService::~DBusPropertyService() = default;

Status DBusPropertyService::start() {
    return object_->start();
}

bool DBusPropertyService::started() const {
    return object_->started();
}

// Needs neither a bus nor an instance, and takes the table as it is: checkTable() runs later, in
// start(), when the constructor has already made this text.
QString DBusPropertyService::introspectionXml(const QString& interfaceName,
                                              const std::vector<DBusProperty>& properties) {
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    // writeDTD() copies its text out unchanged, so the whole declaration is spelled out here.
    xml.writeDTD(QStringLiteral(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">"));
    xml.writeStartElement(QStringLiteral("node"));
    xml.writeStartElement(QStringLiteral("interface"));
    xml.writeAttribute(QStringLiteral("name"), interfaceName);
    for (const DBusProperty& p : properties) {
        xml.writeStartElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), p.name);
        xml.writeAttribute(QStringLiteral("type"), p.signature);
        // Goes by the presence of a setter, the same test by which properties() refuses a Set.
        xml.writeAttribute(QStringLiteral("access"),
                           p.set ? QStringLiteral("readwrite") : QStringLiteral("read"));
        // Without this annotation D-Bus assumes "true", and a client library may then keep a
        // cached value and wait for a signal.
        writeAnnotation(xml, QStringLiteral("org.freedesktop.DBus.Property.EmitsChangedSignal"),
                        QStringLiteral("false"));
        writeAnnotation(xml, QStringLiteral("org.gtk.GDBus.DocString"), p.doc);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    writeStandardInterfaces(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

}  // namespace qnd
