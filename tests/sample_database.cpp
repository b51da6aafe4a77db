// Writes a domain database of the given domains, all active and under the default key, into the
// preferences folder: something for the scanner to scan without the Tarnquill application.
// Never replaces a database that is there.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>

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
    const platform::FolderItem database = folder.Child(Libraries::kDatabaseFileName);
    const QString target = QString::fromStdString(database.path().string());
    // Written whole under a name of its own, then renamed to its name, which never replaces a
    // file there: the database appears complete or not at all.
    const platform::FolderItem draft =
        folder.Child(QStringLiteral(".sample-database-%1").arg(QCoreApplication::applicationPid()));
    if (!draft.ReplaceWithBytes(domainDatabaseBytes(records))) {
        std::fprintf(stderr, "sample-database: cannot write in %s\n", folder.path().c_str());
        return 1;
    }
    if (!draft.Rename(Libraries::kDatabaseFileName)) {
        const bool there = database.Exists();
        std::error_code ignored;
        std::filesystem::remove(draft.path(), ignored);
        if (there)
            std::fprintf(stderr, "sample-database: %s is already there; it was left as it is\n",
                         qPrintable(target));
        else
            std::fprintf(stderr, "sample-database: cannot write %s\n", qPrintable(target));
        return 1;
    }
    std::printf("Wrote %lld domain(s) to %s\n", static_cast<long long>(records.size()),
                qPrintable(target));
    return 0;
}
