/*
 * Defines the settings file's type once, as a function-local static shared by every caller.
 */
#include "scanner/FileTypes1.h"

namespace FileTypes1 {

const FileType& ptarqmbdata() {
    // Name tarqmbdata, extension .dat, no Mac type, creator TarQ; it is built on the first call
    // and kept for the process.
    static const FileType type{QStringLiteral("tarqmbdata"), QStringLiteral(".dat"), QString(),
                               QStringLiteral("TarQ")};
    return type;
}

}  // namespace FileTypes1
