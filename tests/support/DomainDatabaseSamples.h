#pragma once

// Keys and records that the database tests share.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

#include "DomainDatabaseWriter.h"

inline const QByteArray kDefaultKey = "TQ7K2M9X4R8B3N6P";
// nettle's blowfish_set_key reports this key as weak (found by trying keys of this form).
inline const QByteArray kWeakKey = "GAWBIWD5PJLWT2YT";

// The longest key Blowfish takes: the bytes 1 to 56.
inline QByteArray keyOfBytes1To56() {
    QByteArray key;
    for (int i = 1; i <= 56; ++i) key.append(static_cast<char>(i));
    return key;
}

inline const QList<DomainRecord> kMixedRecords = {
    domainRecord("alpha.example"),
    domainRecord("beta.example", "Inactive"),
    domainRecord("gamma.example", ""),
    domainRecord("delta.example", "Inactive"),
    domainRecord("epsilon.example", "Active"),
};
inline const QStringList kMixedActive = {"alpha.example", "gamma.example", "epsilon.example"};

// Readable failures: texts as text, not as arrays of 2-byte objects.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
