/*
 * Runs status_notifier_watcher.py on a given bus and inspects the status item over D-Bus. The
 * watcher logs registrations as JSON lines, which registeredItems filters.
 * StatusNotifierItemReader reads item properties through Properties.Get, and the menu through
 * GetLayout and Event. Each call blocks for up to 5 seconds, and the nested D-Bus structures are
 * decoded by hand with QDBusArgument. Methods that fail return empty values instead of reporting
 * an error.
 */
#include "StatusNotifierHostStandIn.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QtEndian>

#include "TestHome.h"

namespace {
// The object path and interface names the reader queries on the item's service.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// One node of a dbusmenu layout: (ia{sv}av).
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;
};

// An array of images, a(iiay): the data of the 64 by 64 one.
QByteArray readImages(const QDBusArgument& images) {
    QByteArray found;
    images.beginArray();
    while (!images.atEnd()) {
        int width = 0, height = 0;
        QByteArray data;
        images.beginStructure();
        images >> width >> height >> data;
        images.endStructure();
        if (width == 64 && height == 64) found = data;
    }
    images.endArray();
    return found;
}

// Recursive, because each child arrives as a variant wrapping the same (ia{sv}av) structure.
MenuNode readNode(const QDBusArgument& argument) {
    MenuNode node;
    argument.beginStructure();
    argument >> node.id;
    argument >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.append(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}
}  // namespace

StatusNotifierHostStandIn::StatusNotifierHostStandIn(const QString& busAddress,
                                                     const QString& recordFile, bool host) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral(TARQ_TEST_SUPPORT_DIR "/status_notifier_watcher.py"),
                          QStringLiteral("--record"), recordFile};
    if (!host) arguments.append(QStringLiteral("--no-host"));
    startChild(process_, QStringLiteral("/usr/bin/python3"), arguments);
    // Ready only when the watcher's first stdout line is exactly "ready".
    ready_ = firstLineOf(process_) == "ready";
}

StatusNotifierHostStandIn::~StatusNotifierHostStandIn() {
    stopProcess(process_, true);  // end of file on its stdin: the watcher leaves the bus
}

void StatusNotifierHostStandIn::registerHost() {
    // Sends the line "host" on the watcher's stdin, giving up on the write after one second.
    process_.write("host\n");
    process_.waitForBytesWritten(1000);
}

QStringList registeredItems(const QString& recordFile) {
    QStringList items;
    // Lines that are not JSON, and records of other events, are skipped.
    for (const QByteArray& line : readFile(recordFile).split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(QStringLiteral("event")).toString() == QStringLiteral("registered"))
            items.append(record.value(QStringLiteral("service")).toString());
    }
    return items;
}

StatusNotifierItemReader::StatusNotifierItemReader(QDBusConnection bus, QString service)
    : bus_(std::move(bus)), service_(std::move(service)) {}

QVariant StatusNotifierItemReader::property(const QString& name) const {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service_, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kItemInterface << name;
    const QDBusMessage reply = bus_.call(get, QDBus::Block, 5000);
    // An error reply or a timeout gives an invalid QVariant. Otherwise Get's single variant is
    // unwrapped to its value.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QImage StatusNotifierItemReader::icon() const {
    // ARGB in network byte order.
    const QByteArray data =
        readImages(property(QStringLiteral("IconPixmap")).value<QDBusArgument>());
    // 64 × 64 pixels × 4 bytes is 16384; any other size gives a null image.
    if (data.size() != 64 * 64 * 4) return {};
    QImage image(64, 64, QImage::Format_ARGB32);
    // Converts each big-endian 32-bit pixel to host order, which is how Format_ARGB32 stores its
    // pixels.
    qFromBigEndian<quint32>(data.constData(), 64 * 64, image.bits());
    return image;
}

QString StatusNotifierItemReader::toolTipTitle() const {
    // (sa(iiay)ss): icon name, icon pixmaps, title, text.
    const QDBusArgument toolTip = property(QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString iconName, title, text;
    toolTip.beginStructure();
    toolTip >> iconName;
    // The pixmaps are read and discarded only to reach the title that follows them.
    readImages(toolTip);
    toolTip >> title >> text;
    toolTip.endStructure();
    return title;
}

QList<StatusNotifierItemReader::Entry> StatusNotifierItemReader::menu() const {
    const QString path = property(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QDBusMessage getLayout =
        QDBusMessage::createMethodCall(service_, path, kMenuInterface, QStringLiteral("GetLayout"));
    // GetLayout from the root item (0), to full depth (-1), with every property (empty list); the
    // layout is the reply's second argument.
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage reply = bus_.call(getLayout, QDBus::Block, 5000);
    QList<Entry> entries;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return entries;
    const MenuNode root = readNode(reply.arguments().at(1).value<QDBusArgument>());
    for (const MenuNode& child : root.children) {
        // Missing "visible" and "enabled" keys count as true. Hidden entries are left out, and
        // only top-level items are listed.
        if (!child.properties.value(QStringLiteral("visible"), true).toBool()) continue;
        Entry entry;
        entry.id = child.id;
        entry.label = child.properties.value(QStringLiteral("label")).toString();
        entry.enabled = child.properties.value(QStringLiteral("enabled"), true).toBool();
        entry.separator = child.properties.value(QStringLiteral("type")).toString() ==
                          QStringLiteral("separator");
        entries.append(entry);
    }
    return entries;
}

bool StatusNotifierItemReader::click(const QString& label) const {
    const QString path = property(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    // Clicks the first enabled entry with this exact label. A missing label, or one that is only
    // disabled, sends nothing and returns false.
    for (const Entry& entry : menu()) {
        if (entry.label != label || !entry.enabled) continue;
        QDBusMessage event =
            QDBusMessage::createMethodCall(service_, path, kMenuInterface, QStringLiteral("Event"));
        event << entry.id << QStringLiteral("clicked")
              << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
        return bus_.call(event, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}
