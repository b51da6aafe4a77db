#pragma once

#include <QByteArray>
#include <QStringList>

#include "platform/BinaryStream.h"

// The companion application's domain database, com.brindlecove.tarq.db: a header, then a
// Blowfish-ECB payload of records whose field 1 is a domain and field 15 its status.
//
// Returns the domains of the records not marked "Inactive", in file order, exactly as stored.
// Damaged bytes give what can be read from them; an unusable key gives none.
QStringList parseDomainDatabase(const QByteArray& fileBytes, const QByteArray& key);
// The same, read from the stream's position on in pieces, so a large file never stands in memory
// whole.
QStringList readDomainDatabase(platform::BinaryStream& stream, const QByteArray& key);
// Whether a record's field 1 could be a domain at all: text, not the noise a wrong key decrypts
// to. Any printable characters count, so a name written oddly still does; only empty text,
// control or other unprintable characters and bytes that are no UTF-8 rule it out.
bool couldBeDomain(const QString& name);
