#pragma once

#include <QString>
#include <span>

// The mobile carriers whose e-mail-to-SMS gateways the Preferences window can address: a mail
// to the cell number at the gateway domain arrives on the phone as a text message.
namespace Carriers {

struct Carrier {
    QString name;     // exactly the text of its row in the carrier pop-up
    int row;          // that row, counting the headings and the divider
    QString gateway;  // the gateway's domain, without the at sign
};

// The 17 carriers, in the order names are compared.
std::span<const Carrier> table();

// The first carrier whose name equals `name`; none for a heading, the divider or anything else.
const Carrier* find(const QString& name);

}  // namespace Carriers
