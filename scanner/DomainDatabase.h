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
