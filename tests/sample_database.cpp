// Writes a domain database of the given domains, all active and under the default key, into the
// preferences folder: something for the scanner to scan without the Tarnquill application.
// Never replaces a database that is there.
#include <unistd.h>
#include <QCoreApplication>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/SpecialFolder.h"
#include "scanner/Libraries.h"
#include "support/DomainDatabaseWriter.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList domains = app.arguments().mid(1);
    if (domains.isEmpty()) {
        std::fprintf(stderr, "usage: sample-database DOMAIN...\n");
        return 2;
    }
    QList<DomainRecord> records;
    for (const QString& domain : domains) {
        // The database's separators cannot stand inside a field.
        if (domain.trimmed().isEmpty() || domain.contains(QStringLiteral("+=+=+=")) ||
            domain.contains(QStringLiteral("\\-.-1z\\"))) {
            std::fprintf(stderr, "sample-database: not a domain: \"%s\"\n", qPrintable(domain));
            return 2;
        }
        records.append(domainRecord(domain));
    }

    const platform::FolderItem folder = platform::SpecialFolder::Preferences();
    const QString target =
        QString::fromStdString(folder.Child(Libraries::kDatabaseFileName).path().string());
    // Written whole under a temporary name, then linked to its name, which fails when a file
    // of that name exists: the database appears complete or not at all, and replaces nothing.
    QTemporaryFile file(QString::fromStdString(folder.path().string()) +
                        QStringLiteral("/.sample-database-XXXXXX"));
    const QByteArray bytes = domainDatabaseBytes(records);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush() ||
        ::fsync(file.handle()) != 0) {
        std::fprintf(stderr, "sample-database: cannot write in %s: %s\n", folder.path().c_str(),
                     qPrintable(file.errorString()));
        return 1;
    }
    if (::link(QFile::encodeName(file.fileName()).constData(),
               QFile::encodeName(target).constData()) != 0) {
        if (errno == EEXIST)
            std::fprintf(stderr, "sample-database: %s is already there; it was left as it is\n",
                         qPrintable(target));
        else
            std::fprintf(stderr, "sample-database: cannot write %s: %s\n", qPrintable(target),
                         std::strerror(errno));
        return 1;
    }
    std::printf("Wrote %lld domain(s) to %s\n", static_cast<long long>(records.size()),
                qPrintable(target));
    return 0;
}
