#include "platform/LoginItems.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <optional>

#include "platform/SpecialFolder.h"

namespace fs = std::filesystem;

namespace platform {

namespace {
const QString kItemFileName = QStringLiteral("tarq-scanner.desktop");
// A desktop entry is a few lines; a huge file under that name is not read whole.
constexpr qint64 kMostBytesRead = 1 << 20;

fs::path autostartFolder() {
    return SpecialFolder::Preferences().Child(QStringLiteral("autostart")).path();
}

// Undoes the escapes of a desktop entry's string values: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == 's')
            text += ' ';
        else if (next == 'n')
            text += '\n';
        else if (next == 't')
            text += '\t';
        else if (next == 'r')
            text += '\r';
        else if (next == '\\')
            text += '\\';
        else
            text += QStringLiteral("\\") + next;
    }
    return text;
}

// What a desktop entry says about itself.
struct EntryKeys {
    QString name;
    bool switchedOff = false;
};

// A boolean as GLib takes it: "true" or "1", "false" or "0", trailing blanks aside; anything
// else is no value, and the key's default holds.
std::optional<bool> booleanValue(const QString& value) {
    const QString word = value.trimmed();
    if (word == QStringLiteral("true") || word == QStringLiteral("1")) return true;
    if (word == QStringLiteral("false") || word == QStringLiteral("0")) return false;
    return std::nullopt;
}

// The [Desktop Entry] group read as GLib reads it (GNOME's session does): lines split at LF (CR
// before it dropped), leading blanks ignored, "#" comments, groups merged when a name comes back,
// blanks around "=" ignored, keys case-sensitive, the last value of a key wins.
EntryKeys readEntry(const fs::path& file) {
    QFile entry(QString::fromStdString(file.string()));
    if (!entry.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(entry.read(kMostBytesRead)).split('\n');
    bool inMainGroup = false;
    QHash<QString, QString> keys;
    for (QString line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        while (line.startsWith(' ') || line.startsWith('\t')) line.remove(0, 1);
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            if (close > 0 && line.mid(close + 1).trimmed().isEmpty())
                inMainGroup = line.left(close + 1) == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith('#')) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        QString value = line.mid(equals + 1);
        while (value.startsWith(' ') || value.startsWith('\t')) value.remove(0, 1);
        keys.insert(line.left(equals).trimmed(), value);
    }
    // The desktop's own switch: XFCE, LXQt and KDE hide the entry, GNOME disables it.
    const bool hidden = booleanValue(keys.value(QStringLiteral("Hidden"))).value_or(false);
    const bool enabled =
        booleanValue(keys.value(QStringLiteral("X-GNOME-Autostart-enabled"))).value_or(true);
    return {unescapeValue(keys.value(QStringLiteral("Name"))), hidden || !enabled};
}
}  // namespace

LoginItems::LoginItems() {
    load();
}

void LoginItems::load() {
    items_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(autostartFolder(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& file = it->path();
        // Only regular files are read: a pipe under such a name would wait for a writer.
        std::error_code typeError;
        if (file.extension() != ".desktop" || !fs::is_regular_file(file, typeError)) continue;
        const EntryKeys entry = readEntry(file);
        // An entry the desktop switched off starts nothing, so it is no login item.
        if (!entry.switchedOff) items_.push_back({file, entry.name});
    }
    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return a.file.filename() < b.file.filename(); });
}

QString LoginItems::DisplayName(int index) const {
    if (index < 0 || index >= Count()) return {};
    return items_[index].name;
}

bool LoginItems::Remove(int index) {
    if (index < 0 || index >= Count()) return false;
    std::error_code ec;
    if (!fs::remove(items_[index].file, ec)) return false;
    items_.erase(items_.begin() + index);
    return true;
}

QString LoginItems::execValue(const fs::path& program) {
    // Quoted, so blanks and the shell's reserved characters stay part of the one path; inside
    // the quotes " ` $ and \ take a backslash; % is doubled so no field code can be formed.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : QString::fromStdString(program.string())) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Exec is a string value, whose own escapes are read first: each backslash is doubled and
    // line breaks and tabs are written as escapes, so the value stays on its one line.
    QString value;
    for (const QChar c : quoted) {
        if (c == '\\')
            value += QStringLiteral("\\\\");
        else if (c == '\n')
            value += QStringLiteral("\\n");
        else if (c == '\r')
            value += QStringLiteral("\\r");
        else if (c == '\t')
            value += QStringLiteral("\\t");
        else
            value += c;
    }
    return value;
}

bool LoginItems::AddFile(const FolderItem& program) {
    const fs::path folder = autostartFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=TARQ Scanner\n"
                              "Icon=tarq-scanner\n"
                              "Exec=") +
                          execValue(program.path()) + '\n';
    const bool written = FolderItem(folder).Child(kItemFileName).ReplaceWithBytes(entry.toUtf8());
    load();
    return written;
}

}  // namespace platform
