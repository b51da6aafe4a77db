/*
 * A fixed table of the carriers, each with its pop-up row and gateway domain, built once as a
 * function-local static. The span from table and the pointers from find therefore stay valid for
 * the whole program. find scans the table in order and compares names exactly.
 */
#include "windows/Carriers.h"

#include <array>

namespace Carriers {

std::span<const Carrier> table() {
    // Rows jump from 9 to 12, so past Virgin Mobile USA a carrier's row is not its index plus one;
    // row keeps the pop-up position.
    static const std::array<Carrier, 17> carriers{{
        {QStringLiteral("Alltel"), 1, QStringLiteral("message.alltel.com")},
        {QStringLiteral("AT&T"), 2, QStringLiteral("txt.att.net")},
        {QStringLiteral("Boost Mobile"), 3, QStringLiteral("myboostmobile.com")},
        {QStringLiteral("Cellular One"), 4, QStringLiteral("mobile.celloneusa.com")},
        {QStringLiteral("Nextel"), 5, QStringLiteral("messaging.nextel.com")},
        {QStringLiteral("Sprint PCS"), 6, QStringLiteral("messaging.sprintpcs.com")},
        {QStringLiteral("T-Mobile USA"), 7, QStringLiteral("tmomail.net")},
        {QStringLiteral("Verizon"), 8, QStringLiteral("vtext.com")},
        {QStringLiteral("Virgin Mobile USA"), 9, QStringLiteral("vmobl.com")},
        {QStringLiteral("Bell Canada"), 12, QStringLiteral("txt.bell.ca")},
        {QStringLiteral("Orange"), 13, QStringLiteral("orange.net")},
        {QStringLiteral("T-Mobile UK"), 14, QStringLiteral("t-mobile.uk.net")},
        {QStringLiteral("T-Mobile Germany"), 15, QStringLiteral("t-mobile-sms.de")},
        {QStringLiteral("Vodafone UK"), 16, QStringLiteral("vodafone.net")},
        {QStringLiteral("Vodafone Italy"), 17, QStringLiteral("sms.vodafone.it")},
        {QStringLiteral("Vodafone Japan"), 18, QStringLiteral("c.vodafone.ne.jp")},
        {QStringLiteral("Vodafone Spain"), 19, QStringLiteral("vodafone.es")},
    }};
    return carriers;
}

const Carrier* find(const QString& name) {
    for (const Carrier& carrier : table())
        if (carrier.name == name) return &carrier;
    return nullptr;
}

}  // namespace Carriers
