// The vCard reader of the customer form: files as phones, address books and mail programs
// write them, and files that are broken or no vCard at all.

#include "vcard.h"

#include <QTest>

using namespace talvika;

namespace {

using Fields = QMap<QString, QString>;

// "FIELD=value" lines, so that a failing comparison shows what differs.
QStringList lines(const Fields& fields)
{
    QStringList out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        out.append(it.key() + u'=' + it.value());
    return out;
}

QByteArray crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Bytes with NULs in them.
template <std::size_t n>
QByteArray raw(const char (&text)[n])
{
    return QByteArray(text, n - 1);
}

} // namespace

class TestVCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void survivesHugeInput_data();
    void survivesHugeInput();
};

void TestVCard::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Fields>("expected");

    QTest::newRow("2.1 quoted-printable UTF-8")
        << crlf("BEGIN:VCARD\n"
                "VERSION:2.1\n"
                "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;Herr;\n"
                "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller\n"
                "ORG;CHARSET=UTF-8:Elektro Müller GmbH\n"
                "TEL;WORK;VOICE:0731 12345\n"
                "TEL;CELL;VOICE:0170 1234567\n"
                "TEL;WORK;FAX:0731 12346\n"
                "ADR;WORK;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5=0D=0AHinterhaus;Ulm;;89073;Deutschland\n"
                "EMAIL;INTERNET:info@mueller.example\n"
                "END:VCARD\n")
        << Fields{{"NACHNAME", "Müller"}, {"VORNAME", "Jörg"}, {"NAMEFIRMA", "Elektro Müller GmbH"},
                  {"TEL", "0731 12345"}, {"MOBIL", "0170 1234567"}, {"FAX", "0731 12346"},
                  {"STRASSE", "Hauptstraße 5 Hinterhaus"}, {"ORT", "Ulm"}, {"PLZ_ORT", "89073"},
                  {"MAIL", "info@mueller.example"}};

    QTest::newRow("2.1 ISO-8859-1, bare QUOTED-PRINTABLE, broken escape kept")
        << crlf("BEGIN:VCARD\n"
                "VERSION:2.1\n"
                "N;CHARSET=iso-8859-1;QUOTED-PRINTABLE:M=FCller;Hans\n"
                "ORG;QUOTED-PRINTABLE:Licht=G1Kraft\n"
                "ADR;CHARSET=ISO-8859-1:;;Gartenstra\xDF" "e 2;N\xFC" "rnberg;;90402\n"
                "END:VCARD\n")
        << Fields{{"NACHNAME", "Müller"}, {"VORNAME", "Hans"}, {"NAMEFIRMA", "Licht=G1Kraft"},
                  {"STRASSE", "Gartenstraße 2"}, {"ORT", "Nürnberg"}, {"PLZ_ORT", "90402"}};

    // Outlook breaks long quoted-printable values with "=" and may indent the next line.
    QTest::newRow("2.1 soft line breaks")
        << crlf("BEGIN:VCARD\n"
                "VERSION:2.1\n"
                "ORG;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Elektro M=C3=\n"
                "=BCller=\n"
                " GmbH & Co. KG\n"
                "N;ENCODING=QUOTED-PRINTABLE:Wei=DF;Eva=\n"
                "\n"
                "END:VCARD\n")
        << Fields{{"NAMEFIRMA", "Elektro Müller GmbH & Co. KG"}, {"NACHNAME", "Weiß"}, {"VORNAME", "Eva"}};

    QTest::newRow("3.0 UTF-8 with TYPE=, work before home")
        << crlf("BEGIN:VCARD\n"
                "VERSION:3.0\n"
                "N:Schäfer;Jürgen;;;\n"
                "FN:Jürgen Schäfer\n"
                "ORG:Schäfer Elektrotechnik;Vertrieb;\n"
                "item1.EMAIL;type=INTERNET;type=HOME:privat@example.de\n"
                "item2.EMAIL;type=INTERNET;type=WORK;type=pref:js@schaefer.example\n"
                "TEL;TYPE=HOME,VOICE:07071 1111\n"
                "TEL;TYPE=WORK,VOICE:07071 2222\n"
                "TEL;TYPE=PAGER:07071 9999\n"
                "TEL;TYPE=CELL:0151 3333\n"
                "TEL;TYPE=WORK;TYPE=FAX:07071 4444\n"
                "ADR;TYPE=HOME:;;Privatweg 1;Tübingen;;72070;Deutschland\n"
                "item3.ADR;TYPE=WORK:;;Werkstraße 9;Reutlingen;;72764;Deutschland\n"
                "END:VCARD\n")
        << Fields{{"NACHNAME", "Schäfer"}, {"VORNAME", "Jürgen"}, {"NAMEFIRMA", "Schäfer Elektrotechnik, Vertrieb"},
                  {"MAIL", "js@schaefer.example"}, {"TEL", "07071 2222"}, {"MOBIL", "0151 3333"},
                  {"FAX", "07071 4444"}, {"STRASSE", "Werkstraße 9"}, {"ORT", "Reutlingen"}, {"PLZ_ORT", "72764"}};

    // A quoted parameter value may hold a colon; PREF=1 is preferred over PREF=2.
    QTest::newRow("4.0 quoted parameters, tel: URI, PREF=n")
        << crlf("BEGIN:VCARD\n"
                "VERSION:4.0\n"
                "N:Gruber;Lena;;;\n"
                "TEL;VALUE=uri;TYPE=\"voice,work\":tel:+49-731-555\n"
                "ADR;GEO=\"geo:48.40,9.98\";TYPE=work:;;Münsterplatz 1;Ulm;;89073;\n"
                "EMAIL;PREF=2:zwei@example.de\n"
                "EMAIL;PREF=1:eins@example.de\n"
                "END:VCARD\n")
        << Fields{{"NACHNAME", "Gruber"}, {"VORNAME", "Lena"}, {"TEL", "+49-731-555"}, {"STRASSE", "Münsterplatz 1"},
                  {"ORT", "Ulm"}, {"PLZ_ORT", "89073"}, {"MAIL", "eins@example.de"}};

    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF") + crlf("BEGIN:VCARD\nVERSION:3.0\nN:Öztürk;Ayşe\nEND:VCARD\n")
        << Fields{{"NACHNAME", "Öztürk"}, {"VORNAME", "Ayşe"}};

    QTest::newRow("empty pieces keep their position")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:;Anna;;;\nADR:;;Hauptstraße 5;Ulm;;89073;DE\nEND:VCARD\n")
        << Fields{{"VORNAME", "Anna"}, {"STRASSE", "Hauptstraße 5"}, {"ORT", "Ulm"}, {"PLZ_ORT", "89073"}};

    QTest::newRow("colon inside a value")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nORG:Licht: Kraft: Wärme\nNOTE:Zeit: 10:00\nURL:http://x.example\n"
                "TEL:07 31:55\nEND:VCARD\n")
        << Fields{{"NAMEFIRMA", "Licht: Kraft: Wärme"}, {"TEL", "07 31:55"}};

    // The fold removes the line break and exactly one blank or tab.
    QTest::newRow("folded lines")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Mustermann-Lange\r\n nschmidt;Eri\r\n\tka\r\n"
                      "ORG:Elektro\r\n  Huber\r\nEMA\r\n IL:info@huber.exa\r\n mple\r\nEND:VCARD\r\n")
        << Fields{{"NACHNAME", "Mustermann-Langenschmidt"}, {"VORNAME", "Erika"}, {"NAMEFIRMA", "Elektro Huber"},
                  {"MAIL", "info@huber.example"}};

    QTest::newRow("escapes")
        << crlf("BEGIN:VCARD\nVERSION:3.0\n"
                "N:Meier\\;Schmidt;Eva\\, Maria\n"
                "ORG:Müller\\, Meier & Co\\; KG\\\\Ost\n"
                "ADR:;;Hauptstr. 5\\nHinterhaus;Ulm\\N;;89073\n"
                "END:VCARD\n")
        << Fields{{"NACHNAME", "Meier;Schmidt"}, {"VORNAME", "Eva, Maria"}, {"NAMEFIRMA", "Müller, Meier & Co; KG\\Ost"},
                  {"STRASSE", "Hauptstr. 5 Hinterhaus"}, {"ORT", "Ulm"}, {"PLZ_ORT", "89073"}};

    // Like the earlier program: a later card's value wins, an empty one changes nothing.
    QTest::newRow("two cards: last value wins")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Alt;Anton\nTEL:0711 111\nORG:Alt GmbH\nEND:VCARD\n"
                "BEGIN:VCARD\nVERSION:3.0\nN:Neu;Berta\nTEL:\nORG:;\nEMAIL:berta@neu.example\nEND:VCARD\n")
        << Fields{{"NACHNAME", "Neu"}, {"VORNAME", "Berta"}, {"TEL", "0711 111"}, {"NAMEFIRMA", "Alt GmbH"},
                  {"MAIL", "berta@neu.example"}};

    QTest::newRow("Windows-1252 without charset")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN:M\xFCller;J\xF6rg\nORG:Elektro \x84" "Blitz\x93 \x80-Markt\n"
                "ADR;WORK:;;Stra\xDF" "e 1;M\xFCnchen;;80331\nEND:VCARD\n")
        << Fields{{"NACHNAME", "Müller"}, {"VORNAME", "Jörg"}, {"NAMEFIRMA", "Elektro „Blitz“ €-Markt"},
                  {"STRASSE", "Straße 1"}, {"ORT", "München"}, {"PLZ_ORT", "80331"}};

    // Cut by characters: "ü" is two bytes, and an emoji is not split at the edge.
    QTest::newRow("values cut to the field width")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Müller" + QString(40, u'ü').toUtf8() + ';'
                      + QByteArray(39, 'a') + "\xF0\x9F\x98\x80\r\n"
                      "TEL;WORK:+49 (0)731 123456789 0\r\n"
                      "ADR:;;Hauptstraße 5;Ulm;;D-89073\r\n"
                      "END:VCARD\r\n")
        << Fields{{"NACHNAME", u"Müller" + QString(34, u'ü')}, {"VORNAME", QString(39, u'a')},
                  {"TEL", "+49 (0)731 123456789"},
                  {"STRASSE", "Hauptstraße 5"}, {"ORT", "Ulm"}, {"PLZ_ORT", "89073"}};

    QTest::newRow("lower case, LF and CR line ends")
        << QByteArray("begin:vcard\nversion:3.0\rn:Klein;Karl\r\ntel;type=home:0711 5\nend:vcard")
        << Fields{{"NACHNAME", "Klein"}, {"VORNAME", "Karl"}, {"TEL", "0711 5"}};

    QTest::newRow("blank lines before BEGIN:VCARD")
        << QByteArray("\r\n  \r\nBEGIN:VCARD\r\nN:Vogel;Vera\r\nEND:VCARD\r\n")
        << Fields{{"NACHNAME", "Vogel"}, {"VORNAME", "Vera"}};

    // A home address and number only when the card has no other; of two such, the later.
    QTest::newRow("home address and untyped number as fallback")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Roth;Rita\nADR;TYPE=HOME:;;Am Bach 3;Ulm;;89075\n"
                "TEL:0731 1\nTEL;TYPE=HOME:0731 2\nEND:VCARD\n")
        << Fields{{"NACHNAME", "Roth"}, {"VORNAME", "Rita"}, {"STRASSE", "Am Bach 3"}, {"ORT", "Ulm"},
                  {"PLZ_ORT", "89075"}, {"TEL", "0731 2"}};

    // Inside one card, as across cards, a later line sets its field again.
    QTest::newRow("later line wins inside one card")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN:Alt;Anton\nORG:Alt GmbH\nTEL;WORK;VOICE:0711 1\nTEL;CELL:0170 1\n"
                "TEL;WORK;FAX:0711 9\nEMAIL;INTERNET:alt@example.de\nADR;WORK:;;Altweg 1;Ulm;;89073\n"
                "N:Neu;Berta\nORG:Neu AG\nTEL;HOME;VOICE:0711 2\nTEL;CELL:0170 2\nTEL;HOME;FAX:0711 8\n"
                "EMAIL;INTERNET:neu@example.de\nADR:;;Neuweg 2;Köln;;50667\nORG:\nEND:VCARD\n")
        << Fields{{"NACHNAME", "Neu"}, {"VORNAME", "Berta"}, {"NAMEFIRMA", "Neu AG"}, {"TEL", "0711 2"}, {"MOBIL", "0170 2"},
                  {"FAX", "0711 8"}, {"MAIL", "neu@example.de"}, {"STRASSE", "Neuweg 2"}, {"ORT", "Köln"}, {"PLZ_ORT", "50667"}};

    // A line marked preferred wins over every other of its kind, before or after it.
    QTest::newRow("preferred line wins: PREF, TYPE=pref, PREF=1")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Pohl;Paul\nEMAIL;PREF;INTERNET:chef@example.de\nEMAIL;INTERNET:info@example.de\n"
                "TEL;TYPE=WORK,pref:0731 1\nTEL;TYPE=WORK:0731 2\nTEL;TYPE=CELL:0170 1\nTEL;TYPE=CELL;PREF=1:0170 2\n"
                "TEL;TYPE=CELL:0170 3\nADR;TYPE=HOME;TYPE=pref:;;Heimweg 1;Ulm;;89075\nADR;TYPE=WORK:;;Werkstraße 9;Ulm;;89073\n"
                "END:VCARD\n")
        << Fields{{"NACHNAME", "Pohl"}, {"VORNAME", "Paul"}, {"MAIL", "chef@example.de"}, {"TEL", "0731 1"}, {"MOBIL", "0170 2"},
                  {"STRASSE", "Heimweg 1"}, {"ORT", "Ulm"}, {"PLZ_ORT", "89075"}};

    // The agent's card inside a 2.1 card is someone else; a card without END ends at the next.
    QTest::newRow("nested agent card, missing END")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN:Chef;Carla\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\nN:Sekret\xE4r;Sven\n"
                "TEL:0000\nEND:VCARD\nTEL;WORK:0731 77\nBEGIN:VCARD\nEMAIL:carla@example.de\n")
        << Fields{{"NACHNAME", "Chef"}, {"VORNAME", "Carla"}, {"TEL", "0731 77"}, {"MAIL", "carla@example.de"}};

    QTest::newRow("NUL bytes, invalid UTF-8, lone =")
        << raw("BEGIN:VCARD\nN:A\0B;\xC3\x28x\nORG;QUOTED-PRINTABLE:Ende=")
        << Fields{{"NACHNAME", "A B"}, {"VORNAME", "Ã(x"}, {"NAMEFIRMA", "Ende"}};

    QTest::newRow("card without fields")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\n") << Fields{};
}

void TestVCard::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(Fields, expected);

    const VCardResult r = readVCard(file);
    QVERIFY(r.ok);
    QVERIFY(r.message.isEmpty());
    QCOMPARE(lines(r.customer.fields), lines(expected));
}

void TestVCard::refuses_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("byte order mark only") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("blank lines only") << QByteArray("\r\n \r\n\t\n");
    QTest::newRow("CSV file") << QByteArray("Nachname;Vorname\r\nMüller;Hans\r\n");
    QTest::newRow("BEGIN:VCARD not first") << QByteArray("VERSION:3.0\r\nBEGIN:VCARD\r\nN:A;B\r\nEND:VCARD\r\n");
    QTest::newRow("calendar") << QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    QTest::newRow("binary") << raw("\0\0\0\x01\xFF");
    QTest::newRow("UTF-16") << raw("\xFF\xFE" "B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0");
}

void TestVCard::refuses()
{
    QFETCH(QByteArray, file);

    const VCardResult r = readVCard(file);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("Kein Vistenkartenformat"));
    QVERIFY(r.customer.fields.isEmpty());
}

// Many megabytes of one character where the reader splits or joins; the result shows that
// the values around them were still read.
void TestVCard::survivesHugeInput_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Fields>("expected");

    const QByteArray begin("BEGIN:VCARD\r\nN:Lang;Lutz\r\n");
    const QByteArray end("\r\nEND:VCARD\r\n");
    QTest::newRow("millions of ;")
        << begin + "ORG:Firma" + QByteArray(3'000'000, ';') + "Rest\r\nADR:" + QByteArray(3'000'000, ';') + end
        << Fields{{"NACHNAME", "Lang"}, {"VORNAME", "Lutz"}, {"NAMEFIRMA", "Firma, Rest"}};
    QTest::newRow("long line")
        << begin + "EMAIL:" + QByteArray(8'000'000, 'x') + end
        << Fields{{"NACHNAME", "Lang"}, {"VORNAME", "Lutz"}, {"MAIL", QString(50, u'x')}};
    QTest::newRow("a million soft breaks")
        << begin + "ORG;QUOTED-PRINTABLE:" + QByteArray(3'000'000, '=').replace("=", "=\r\n") + "X" + end
        << Fields{{"NACHNAME", "Lang"}, {"VORNAME", "Lutz"}, {"NAMEFIRMA", "X"}};
    QTest::newRow("a million folds")
        << begin + "TEL;WORK:1" + QByteArray(1'000'000, '\n').replace("\n", "\r\n 2") + end
        << Fields{{"NACHNAME", "Lang"}, {"VORNAME", "Lutz"}, {"TEL", QString(19, u'2').prepend(u'1')}};
    QTest::newRow("combining marks")
        << begin + "ORG:a" + QByteArray(1'000'000, '.').replace(".", "\xCC\x88\xCC\xA3") + end
        << Fields{{"NACHNAME", "Lang"}, {"VORNAME", "Lutz"},
                  {"NAMEFIRMA", QChar(0x1EA1) + QString(49, QChar(0x0323))}};
    QTest::newRow("unclosed quotes and escapes")
        << begin + "TEL;TYPE=\"" + QByteArray(2'000'000, '\\') + "\r\nORG:" + QByteArray(2'000'001, '\\') + end
        << Fields{{"NACHNAME", "Lang"}, {"VORNAME", "Lutz"}, {"NAMEFIRMA", QString(50, u'\\')}};
}

void TestVCard::survivesHugeInput()
{
    QFETCH(QByteArray, file);
    QFETCH(Fields, expected);

    const VCardResult r = readVCard(file);
    QVERIFY(r.ok);
    QCOMPARE(lines(r.customer.fields), lines(expected));
}

QTEST_GUILESS_MAIN(TestVCard)
#include "tst_vcard.moc"
