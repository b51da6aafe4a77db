// Writes a domain database holding one domain COUNT times, for the whole-program benchmarks.
#include <QCoreApplication>
#include <cstdio>

#include "support/DomainDatabaseWriter.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PATH DOMAIN COUNT\n", argv[0]);
        return 2;
    }
    QList<DomainRecord> records;
    const int count = QByteArray(argv[3]).toInt();
    for (int i = 0; i < count; ++i) records.append(domainRecord(QString::fromUtf8(argv[2])));
    writeDomainDatabase(QString::fromUtf8(argv[1]), records);
    return 0;
}
