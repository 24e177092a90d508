#pragma once
// Reading a customer from a vCard file (.vcf), as address books, phones and mail programs
// export contacts (versions 2.1, 3.0 and 4.0). Only parses: the customer form creates the
// customer in table KV and stores the fields.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace talvika {

struct VCardCustomer {
    // Field name of table KV -> value, only for the fields the file filled: NACHNAME, VORNAME,
    // NAMEFIRMA, TEL, MOBIL, FAX, MAIL, STRASSE, ORT, PLZ_ORT. Values are one line, trimmed and
    // cut to the width of their field.
    QMap<QString, QString> fields;
};

struct VCardResult {
    bool ok = false;    // false: the file is no vCard and no customer is made
    QString message;    // the German message when !ok: "Kein Vistenkartenformat"
    VCardCustomer customer;
};

// Turns the bytes of a vCard file into the fields of one new customer.
//
// The file must start with BEGIN:VCARD (blank lines and a UTF-8 byte order mark before it are
// allowed). Text is UTF-8 where the bytes of a value are valid UTF-8, else Windows-1252; CHARSET
// and QUOTED-PRINTABLE of vCard 2.1 are honoured. Fields come from N, ORG, ADR, TEL and EMAIL.
// Within one card a later line sets its field again, except that a line marked preferred wins
// and a firm's address or number goes before a home one (see vcard.cpp); with several cards in
// the file, a later card's non-empty value replaces an earlier one, field by field.
//
// Any input is safe: nothing is read out of bounds and the time is linear in the file size.
VCardResult readVCard(const QByteArray& bytes);

} // namespace talvika
