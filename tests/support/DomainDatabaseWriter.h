#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Writes the companion application's domain database byte for byte, so tests can give the
// reader real files: whole, in either form, or damaged on purpose.

// Fields of one record, field 1 (the domain) first.
using DomainRecord = QStringList;

// A full 15-field record with the domain in field 1 and the status in field 15.
DomainRecord domainRecord(const QString& domain, const QString& status = QStringLiteral("Active"));

struct DomainDatabaseLayout {
    QByteArray version = "1.9";
    QByteArray key = "TQ7K2M9X4R8B3N6P";  // 1 to 56 bytes
    // Whether the payload's length is written; by default when the version reads as 1.9 or more.
    std::optional<bool> lengthGiven;
    // The length written, when it should not be the payload's real one.
    std::optional<int32_t> declaredLength;
    QByteArray trailing;  // bytes after the payload
};

// The records joined with the field and record separators: the plain text of the payload.
QByteArray joinRecords(const QList<DomainRecord>& records);

// The whole file for a plain text, encrypted with NUL padding.
QByteArray domainDatabaseBytes(const QByteArray& text, const DomainDatabaseLayout& layout = {});
QByteArray domainDatabaseBytes(const QList<DomainRecord>& records,
                               const DomainDatabaseLayout& layout = {});

void writeDomainDatabase(const QString& path, const QList<DomainRecord>& records,
                         const DomainDatabaseLayout& layout = {});
