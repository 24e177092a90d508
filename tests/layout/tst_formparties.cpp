// The parties on the operator forms: the landowner copied from a customer, the landowner block
// shown from the project, pickers closed without a choice, slots bound twice kept in sync, what
// the forms of one project share and what each record keeps for itself, and form 28's own firm
// from the master data; on real windows over a real database.
#include "formbehaviour.h"

#include "dialogs.h"
#include "frameforms.h"
#include "oapp.h"

#include <QApplication>
#include <QMap>

using namespace talvika;
using namespace talvika::test;

using Texts = QMap<QString, QString>;  // member name or binding -> text
using Widths = QMap<QString, int>;     // member name or binding -> longest input

namespace {

// A member named directly or by what it binds ("PJ.GRUNDNAME", "=kunde_name").
QString resolve(const Layout& l, const QString& nameOrBinding)
{
    // The dot or the leading equals sign decides: "PJ.GRUNDNAME" and "=kunde_name" are looked up
    // in the layout, while "Txtlbl21" comes back unchanged as a member name. The expectation
    // tables can therefore mix both kinds of key.
    return nameOrBinding.contains(QLatin1Char('.')) || nameOrBinding.startsWith(QLatin1Char('='))
               ? memberBoundTo(l, nameOrBinding)
               : nameOrBinding;
}

// A stored value by "TABLE.FIELD".
QString stored(Project& p, const QString& tableField)
{
    // Splits at the first dot, so "PJ.GRUNDNAME" reads GRUNDNAME from the cursor PJ. The value is
    // that of the record the cursor stands on; a test that wants another record has to seek it
    // first.
    return p.s.cursor(tableField.section(QLatin1Char('.'), 0, 0))->value(tableField.section(QLatin1Char('.'), 1)).toString();
}

// Every stored value as expected; an empty expectation also takes blanks.
void checkStored(Project& p, const Texts& expected, const QString& when)
{
    // The key of the entry that failed goes into the message together with the stage of the test
    // and the value found. A failed check returns from this helper, not from the test that called
    // it.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString value = stored(p, it.key());
        // An expected "" passes for a field of spaces, but any other text has to match exactly, so
        // "Acker" would not match the same word with trailing blanks.
        QVERIFY2(it.value().isEmpty() ? value.trimmed().isEmpty() : value == it.value(),
                 qPrintable(QStringLiteral("%1, %2: „%3“").arg(when, it.key(), value)));
    }
}

// Stricter than checkStored: nothing is trimmed here, so an expected "" means a box that shows no
// characters at all, not even blanks.
void checkShown(LayoutView* view, const Texts& expected, const QString& when)
{
    const Layout& l = view->layout();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(textOf(view, resolve(l, it.key())) == it.value(),
                 qPrintable(QStringLiteral("%1, %2: „%3“").arg(when, it.key(), textOf(view, resolve(l, it.key())))));
}

// Types each text as a user would, which is why the box has to exist, be enabled and be writable
// first. The map hands out its keys in sorted order, not in the order written in the row:
// "INDI.MITTEL003" is typed before "PJ.REGISTER".
void typeInto(LayoutView* view, const Texts& typed)
{
    const Layout& l = view->layout();
    for (auto it = typed.begin(); it != typed.end(); ++it) {
        txt* box = boxNamed(view, resolve(l, it.key()));
        QVERIFY2(box && box->isEnabled() && !box->isReadOnly(), qPrintable(it.key()));
        type(box, it.value());
    }
}

// Compares the input limit of the box itself, not the length of the field behind it. An empty map
// checks nothing, which is how rows without a width pass through.
void checkWidths(LayoutView* view, const Widths& widths)
{
    const Layout& l = view->layout();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        QVERIFY2(boxNamed(view, resolve(l, it.key()))->maxLength() == it.value(), qPrintable(it.key()));
}

} // namespace

// Qt Test runs these slots in the order declared. A slot ending in _data is not a test of its own
// but fills the rows for the slot it is named after, so both names must stay paired. Each test
// builds its own Project, and records added by one are not meant for the next.
class TestFormParties : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theLandownerIsCopiedFromACustomer_data();
    void theLandownerIsCopiedFromACustomer();
    void theLandownerBlockIsShownFromTheProject_data();
    void theLandownerBlockIsShownFromTheProject();
    void form32LandownerIsTheProjectsAndPartiesShowEmptyWithoutRecord();
    void joinedBoxesKeepTheirSeparatorsWithoutACustomer_data();
    void joinedBoxesKeepTheirSeparatorsWithoutACustomer();
    void cancelledPickersKeepTheirKeys();
    void form34InstallerPickerWorksByMouseAndTabPassesOver();
    void aSlotBoundTwiceStaysInSync_data();
    void aSlotBoundTwiceStaysInSync();
    void form27SiteShownTwiceIsEditedInTheObjectBlock();
    void formsShareTheProjectButKeepTheirRecords_data();
    void formsShareTheProjectButKeepTheirRecords();
    void form36CopiesNothingBetweenItsParties();
    void form28OwnFirmFollowsTheMasterData();
};

void TestFormParties::theLandownerIsCopiedFromACustomer_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("installer");     // the record has the sample installer
    QTest::addColumn<QVariantMap>("owner");  // the customer chosen as landowner
    QTest::addColumn<QVariantMap>("before"); // project fields set before the window opens
    QTest::addColumn<Texts>("typed");        // typed before the copy
    // Bindings whose boxes must refuse focus and typing; they are checked before anything is
    // typed.
    QTest::addColumn<QStringList>("readOnly");
    QTest::addColumn<Texts>("after");        // stored after the copy, "TABLE.FIELD"
    QTest::addColumn<Texts>("shown");        // shown after the copy
    QTest::newRow("8: the fields it does not show too")
        << 8 << false
        << QVariantMap{{"NACHNAME", "Grundherr"}, {"VORNAME", "Otto"}, {"STRASSE", "Wiesenweg 2"}, {"PLZ_ORT", "76131"},
                       {"ORT", "Karlsruhe"}, {"LAND", "Österreich"}, {"TEL", "0721 1"}, {"FAX", ""}, {"MOBIL", "0151 2"},
                       {"MAIL", "otto@example.de"}, {"REGISTER", "HRB 9"}}
        << QVariantMap{{"GRUNDFAX", "alt-Fax"}, {"REGISTER", "eigenes Register"}, {"GRUNDSTRASSE", "Getippt 1"}} << Texts{}
        << QStringList{"PJ.GRUNDTEL"}
        << Texts{{"PJ.GRUNDNAME", "Grundherr, Otto"}, {"PJ.GRUNDSTRASSE", "Wiesenweg 2"}, {"PJ.GRUNDPLZ", "76131"},
                 {"PJ.GRUNDORT", "Karlsruhe"}, {"PJ.GRUNDTEL", "0721 1"}, {"PJ.GRUNDLAND", "Österreich"}, {"PJ.GRUNDFAX", ""},
                 {"PJ.GRUNDMOBIL", "0151 2"}, {"PJ.GRUNDMAIL", "alt@example.de"}, {"PJ.REGISTER", "eigenes Register"}}
        << Texts{{"KV.STRASSE", "Lindenweg 3"}, {"PJ.GRUNDTEL", "0721 1"}, {"PJ.GRUNDNAME", "Grundherr, Otto"}};
    // The customer brings "HRB 9", yet the register text typed into the form has to stay, as has
    // the date in the form's record. GRUNDLAND goes from "Schweiz" to "Österreich" and the old fax
    // is emptied, so an empty customer field overwrites as well. The customer and installer boxes
    // must go on showing their own people.
    QTest::newRow("17: typed fields left alone")
        << 17 << true
        << QVariantMap{{"NACHNAME", "Grundmann"}, {"VORNAME", "Gustav"}, {"STRASSE", "Feldweg 1"}, {"PLZ_ORT", "79000"},
                       {"ORT", "Acker"}, {"LAND", "Österreich"}, {"TEL", "07 1"}, {"FAX", ""}, {"MOBIL", "0160 3"},
                       {"MAIL", "gm@example.de"}, {"REGISTER", "HRB 9"}}
        << QVariantMap{{"GRUNDFAX", "alt 99"}, {"GRUNDLAND", "Schweiz"}}
        << Texts{{"PJ.REGISTER", "AG Musterstadt HRA 1"}, {"INDI.MITTEL003", "12.03.1961"}} << QStringList{}
        << Texts{{"PJ.GRUNDNAME", "Grundmann, Gustav"}, {"PJ.GRUNDSTRASSE", "Feldweg 1"}, {"PJ.GRUNDPLZ", "79000"},
                 {"PJ.GRUNDORT", "Acker"}, {"PJ.GRUNDLAND", "Österreich"}, {"PJ.GRUNDTEL", "07 1"}, {"PJ.GRUNDFAX", ""},
                 {"PJ.GRUNDMOBIL", "0160 3"}, {"PJ.GRUNDMAIL", "alt@example.de"}, {"PJ.REGISTER", "AG Musterstadt HRA 1"},
                 {"INDI.MITTEL003", "12.03.1961"}}
        << Texts{{"INST.VORNAME", "Max"}, {"INDI.MITTEL003", "12.03.1961"}, {"PJ.GRUNDNAME", "Grundmann, Gustav"},
                 {"KV.STRASSE", "Lindenweg 3"}, {"=kunde_name", "Musterfrau, Erika"}};
    // Last name, comma, blank and first name would make 48 characters: 28 + 2 + 18. The first 40
    // are kept, which leaves 10 of the first name: "Maximilian". With nothing set or typed
    // beforehand, this is also the row that can check that a cancelled picker leaves the project
    // without changes.
    QTest::newRow("25: a long name cut at 40")
        << 25 << false
        << QVariantMap{{"NACHNAME", "Grundherrschaft-Lindenberger"}, {"VORNAME", "Maximiliane-Sophie"}, {"STRASSE", "Feldweg 1"},
                       {"PLZ_ORT", "74321"}, {"ORT", "Bietigheim"}, {"LAND", "Deutschland"}, {"TEL", "07142 1"},
                       {"FAX", "07142 2"}, {"MOBIL", "0160 3"}, {"MAIL", "grund@example.de"}}
        << QVariantMap{} << Texts{} << QStringList{}
        << Texts{{"PJ.GRUNDNAME", "Grundherrschaft-Lindenberger, Maximilian"}, {"PJ.GRUNDSTRASSE", "Feldweg 1"},
                 {"PJ.GRUNDPLZ", "74321"}, {"PJ.GRUNDORT", "Bietigheim"}, {"PJ.GRUNDTEL", "07142 1"}, {"PJ.GRUNDFAX", "07142 2"},
                 {"PJ.GRUNDLAND", "Deutschland"}, {"PJ.GRUNDMOBIL", "0160 3"}, {"PJ.GRUNDMAIL", "alt@example.de"}}
        << Texts{{"PJ.GRUNDNAME", "Grundherrschaft-Lindenberger, Maximilian"}, {"PJ.GRUNDSTRASSE", "Feldweg 1"},
                 {"PJ.GRUNDPLZ", "74321"}, {"PJ.GRUNDORT", "Bietigheim"}, {"PJ.GRUNDTEL", "07142 1"}, {"PJ.GRUNDFAX", "07142 2"},
                 {"=kunde_name", "Musterfrau, Erika"}, {"=kunde_tel_fax", "0711 123,0711 124"}};
}

// Clicks the landowner button three times in one window: closed without a choice, with the new
// customer chosen, and closed again. In between it checks the project's fields, the boxes and the
// customer cursor, because the copy may change the landowner but not the project's customer.
void TestFormParties::theLandownerIsCopiedFromACustomer()
{
    QFETCH(int, n);
    QFETCH(bool, installer);
    QFETCH(QVariantMap, owner);
    QFETCH(QVariantMap, before);
    QFETCH(Texts, typed);
    QFETCH(QStringList, readOnly);
    QFETCH(Texts, after);
    QFETCH(Texts, shown);
    Project p;
    // The key of the new customer; the scripted picker later hands it back as RECNO.
    const int chosen = p.add("KV", owner);
    // Adding that customer moved KV; the project's customer is current again, as the form has it.
    QVERIFY(p.s.cursor("KV")->seek(p.kv, "RECNO"));
    // Gives the sample installer a first name, which the row for form 17 expects in the box bound
    // to INST.VORNAME. It is committed before the form's record is made and the window opens.
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    p.s.cursor("INST")->replace("VORNAME", "Max");
    p.s.cursor("INST")->commit();
    // An installer key of 0 makes a record without an installer.
    p.form(n, installer ? p.inst : 0);
    Cursor* pj = p.s.cursor("PJ");
    // Written before the window opens, so the form starts out with these old values and the copy
    // has something to replace or to leave alone.
    if (!before.isEmpty())
        QVERIFY(pj->replaceAll(before));
    const auto w = openForm(p, n);
    LayoutView* v = w->layoutView;
    const Layout& l = w->layoutView->layout();
    // What the form shows only takes no focus and no typing.
    for (const QString& binding : readOnly) {
        txt* box = boxNamed(v, memberBoundTo(l, binding));
        QVERIFY2(box && box->isReadOnly() && box->focusPolicy() == Qt::NoFocus, qPrintable(binding));
    }
    typeInto(v, typed);
    // The key the picker will return, 0 meaning closed without a choice. The script captures it by
    // reference, so setting it between clicks changes the next answer without installing a new
    // script.
    int hand = 0;
    QList<int> preselected;
    // Notes the key each opening was preset with and then answers. With hand at 0 the parameters
    // go back as they came; otherwise RECNO is replaced, but for the landowner role alone, so a
    // button that opened a picker of another role would not get the chosen customer.
    PickerScript picker([&](PickerRole role, const QVariantMap& param, QWidget*) {
        preselected << param.value("RECNO").toInt();
        QVariantMap back = param;
        if (role == PickerRole::Landowner && hand)
            back.insert("RECNO", hand);
        return back;
    });
    // Counting starts here, after the setup has moved the cursor itself. A copy that went to the
    // chosen customer and back again would end on the right record but still be counted.
    int kvMoves = 0;
    connect(p.s.cursor("KV"), &Cursor::moved, this, [&] { ++kvMoves; });
    auto* button = v->findChild<cmd*>("Cmd3");
    QVERIFY(button);
    // Closed without a choice (key 0): nothing changes.
    QTest::mouseClick(button, Qt::LeftButton);
    // No row sets GRUNDNAME beforehand, so the sample landowner is the right expectation for all
    // of them, in the table and in the box.
    QCOMPARE(pj->value("GRUNDNAME").toString(), QStringLiteral("Altbesitz"));
    QCOMPARE(textOf(v, memberBoundTo(l, "PJ.GRUNDNAME")), QStringLiteral("Altbesitz"));
    // Rows that set or typed something may have changes of their own pending, so this can be asked
    // only where both maps are empty.
    if (before.isEmpty() && typed.isEmpty())
        QVERIFY(!pj->hasChanges());
    hand = chosen;
    QTest::mouseClick(button, Qt::LeftButton);
    // Two openings so far, both preset with 0: the picker must not start on the project's own
    // customer, who is someone else than the landowner.
    QCOMPARE(preselected, (QList<int>{0, 0}));  // no customer preselected
    checkStored(p, after, QStringLiteral("übernommen"));
    // The project's customer stays; the customer cursor never moved.
    QCOMPARE(pj->value("KV_KNUEPF").toInt(), p.kv);
    QCOMPARE(kvMoves, 0);
    checkShown(v, shown, QStringLiteral("übernommen"));
    QCOMPARE(w->netDepth(), 0);
    // Cancelled once more: what was copied or typed stays.
    hand = 0;
    // A name that is neither the old one nor the copied one. If the cancelled picker restored the
    // former or repeated the copy of the latter, the text would no longer be "Bleibt".
    QVERIFY(pj->replace("GRUNDNAME", "Bleibt"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(pj->value("GRUNDNAME").toString(), QStringLiteral("Bleibt"));
}

// The two rows cover the two ways a form can show a landowner it does not edit: disabled boxes on
// form 21, read-only boxes on form 33.
void TestFormParties::theLandownerBlockIsShownFromTheProject_data()
{
    // The landowner comes from the project and is edited there; what the project does not keep
    // is typed here into the form's record.
    QTest::addColumn<int>("n");
    QTest::addColumn<QVariantMap>("before");     // project fields set before the window opens
    QTest::addColumn<QStringList>("shownOnly");  // members or bindings
    QTest::addColumn<bool>("disabled");          // shown disabled, else read-only and passed over by Tab
    QTest::addColumn<Texts>("shown");
    QTest::addColumn<QStringList>("editable");
    QTest::addColumn<Texts>("typed");
    QTest::addColumn<Texts>("after");
    QTest::addColumn<Widths>("widths");
    // The joined phone box keeps its comma when the fax is empty: "07222 1" and "" give "07222
    // 1,". The text typed into Txtlbl1 must land in OBJEKTBAUGEBIET, and the empty expectation for
    // OBJEKTFLUR makes sure it does not end up there as well.
    QTest::newRow("21: the site is edited here")
        << 21 << QVariantMap{{"GRUNDTEL", "07222 1"}, {"GRUNDFAX", ""}, {"GRUNDORT", "Rastatt"}}
        << QStringList{"Txtlbl21", "Txtlbl18", "Txtlbl16", "Txt51", "Txtlbl19", "Txtlbl22"} << true
        << Texts{{"Txtlbl21", "Altbesitz"}, {"Txt51", "Rastatt"}, {"Txtlbl19", "07222 1,"}, {"Txtlbl20", "0711 123,erika@example.de"}}
        << QStringList{"Txtlbl1", "Txtlbl7"} << Texts{{"Txtlbl1", "Im Grün"}}
        << Texts{{"PJ.OBJEKTBAUGEBIET", "Im Grün"}, {"PJ.OBJEKTFLUR", ""}} << Widths{};
    // "im Frühjahr 1960" is no date, yet it must be stored as typed: the slot takes plain text of
    // up to 30 characters. Firm and birth date belong to the form's record in INDI, and typing
    // them must leave the project's GRUNDNAME alone.
    QTest::newRow("33: firm and birth date typed as any text")
        << 33 << QVariantMap{}
        << QStringList{"PJ.GRUNDNAME", "PJ.GRUNDSTRASSE", "PJ.GRUNDPLZ", "PJ.GRUNDORT", "PJ.GRUNDTEL", "PJ.GRUNDMAIL", "PJ.REGISTER"}
        << false << Texts{{"PJ.GRUNDNAME", "Altbesitz"}} << QStringList{}
        << Texts{{"INDI.MITTEL039", "Grund & Boden GmbH"}, {"INDI.MITTEL040", "im Frühjahr 1960"}}
        << Texts{{"INDI.MITTEL039", "Grund & Boden GmbH"}, {"INDI.MITTEL040", "im Frühjahr 1960"}, {"PJ.GRUNDNAME", "Altbesitz"}}
        << Widths{{"INDI.MITTEL040", 30}};
}

// Checks the boxes in the state the window opens in, then types and reads the tables. The order
// matters, since typing could change what the shown boxes hold.
void TestFormParties::theLandownerBlockIsShownFromTheProject()
{
    QFETCH(int, n);
    QFETCH(QVariantMap, before);
    QFETCH(QStringList, shownOnly);
    QFETCH(bool, disabled);
    QFETCH(Texts, shown);
    QFETCH(QStringList, editable);
    QFETCH(Texts, typed);
    QFETCH(Texts, after);
    QFETCH(Widths, widths);
    Project p;
    p.form(n);
    if (!before.isEmpty())
        QVERIFY(p.s.cursor("PJ")->replaceAll(before));
    const auto w = openForm(p, n);
    LayoutView* v = w->layoutView;
    const Layout& l = w->layoutView->layout();
    for (const QString& entry : shownOnly) {
        txt* box = boxNamed(v, resolve(l, entry));
        QVERIFY2(box, qPrintable(entry));
        // A disabled box needs no further check. A read-only one can still take focus, so it must
        // also be out of the Tab order; unlike in the copy test above, focus by mouse is allowed
        // here.
        QVERIFY2(disabled ? !box->isEnabled() : box->isReadOnly() && !(box->focusPolicy() & Qt::TabFocus), qPrintable(entry));
    }
    checkShown(v, shown, QStringLiteral("geöffnet"));
    for (const QString& entry : editable)
        QVERIFY2(boxNamed(v, resolve(l, entry))->isEnabled(), qPrintable(entry));
    typeInto(v, typed);
    checkStored(p, after, QStringLiteral("getippt"));
    checkWidths(v, widths);
}

// Neither a customer nor an installer stands behind this form, so their boxes have nothing to
// show. The landowner does not depend on either: he is kept in the project itself and has to stay
// visible and editable.
void TestFormParties::form32LandownerIsTheProjectsAndPartiesShowEmptyWithoutRecord()
{
    Project p;
    p.s.cursor("PJ")->replace("KV_KNUEPF", 0);  // a project without a customer
    p.s.cursor("PJ")->goTop();
    p.form(32);
    const auto w = openForm(p, 32);
    LayoutView* v = w->layoutView;
    // Empty alone would not be enough. These boxes must be disabled too, so that nothing can be
    // typed into a party that has no record to take it.
    for (const char* name : {"Txtlbl2", "Txtlbl71", "Txtlbl19", "Txtlbl21", "Txtlbl7", "Txtlbl48", "Txtlbl47", "Txtlbl46",
                             "Txtlbl45", "Txtlbl52", "Txtlbl68", "Txtlbl49", "Txtlbl51"}) {
        QVERIFY2(textOf(v, name).isEmpty(), name);
        QVERIFY2(!boxNamed(v, name)->isEnabled(), name);
    }
    QCOMPARE(textOf(v, "Txtlbl78"), QStringLiteral("Altbesitz"));
    // The typed name must reach the project's GRUNDNAME, not a slot of the form's record.
    type(boxNamed(v, "Txtlbl78"), "Eva Eigner");
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDNAME").toString(), QStringLiteral("Eva Eigner"));
    // A form left all empty is taken as it is: nothing marked, nothing asked.
    QCOMPARE(w->netDepth(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// With all parts empty only the separators are left: name and first name give ", ", three parts
// give two commas, two parts give one. Boxes that dropped the separators for empty parts would
// fail here.
void TestFormParties::joinedBoxesKeepTheirSeparatorsWithoutACustomer_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QString>("text");
    QTest::newRow("6 name") << 6 << "=kunde_name" << ", ";
    QTest::newRow("6 phone, fax, mail") << 6 << "=kunde_tel_fax_mail" << ",,";
    QTest::newRow("25 name") << 25 << "=kunde_name" << ", ";
    QTest::newRow("25 phone, fax") << 25 << "=kunde_tel_fax" << ",";
}

void TestFormParties::joinedBoxesKeepTheirSeparatorsWithoutACustomer()
{
    QFETCH(int, n);
    QFETCH(QString, binding);
    QFETCH(QString, text);
    Project p;
    p.form(n);
    const auto w = openForm(p, n);
    // Past the last customer there is no record to read, which stands for a project without one.
    // The window is already open at this point, so it has to be refreshed before the boxes are
    // compared.
    p.s.cursor("KV")->goEof();
    w->Refresh();
    QCOMPARE(textOf(w->layoutView, memberBoundTo(formLayout(n), binding)), text);
}

// Opens the pickers for customer, KP record and installer in turn and closes each without a
// choice. Afterwards the keys, the boxes and the project must be as before.
void TestFormParties::cancelledPickersKeepTheirKeys()
{
    Project p;
    p.form(4, p.inst);
    // Puts the installer cursor on the record's installer before the window opens; the box bound
    // to INST.NAME is expected to show that firm at the end.
    p.s.cursor("INST")->seek(p.inst, "IN_KNUEPF");
    const auto w = openForm(p, 4);
    const Layout& l = formLayout(4);
    QStringList opened;
    PickerScript picker([&](PickerRole role, const QVariantMap& param, QWidget* parent) {
        // Takes the value under the alphabetically first key, whatever that key is called, because
        // the pickers name their keys differently. The script relies on the map not being empty.
        opened << QString::number(param.first().toInt());
        return cancelled(role, param, parent);  // every way of closing without "Übernehmen"
    });
    for (const char* button : {"cmdFilter", "Cmd1", "Cmd2"})
        QTest::mouseClick(w->layoutView->findChild<cmd*>(button), Qt::LeftButton);
    // Checks two things at once: the buttons open their pickers in the order clicked, and each
    // starts on the key already in use rather than on 0.
    QCOMPARE(opened, (QStringList{QString::number(p.kv), QString::number(p.kp), QString::number(p.inst)}));
    QVERIFY(!p.s.cursor("PJ")->hasChanges());
    QCOMPARE(p.indi("ID_INST").toInt(), p.inst);
    QCOMPARE(textOf(w->layoutView, memberBoundTo(l, "=kunde_name")), QStringLiteral("Musterfrau, Erika"));
    QCOMPARE(textOf(w->layoutView, memberBoundTo(l, "KP.FIRMA1")), QStringLiteral("Netze Süd GmbH"));
    QCOMPARE(textOf(w->layoutView, memberBoundTo(l, "INST.NAME")), QStringLiteral("Elektro Blitz"));
    QCOMPARE(w->netDepth(), 0);
}

// Picks an installer on a form that starts without one, first cancelled and then chosen, and
// checks that another form of the same project does not follow.
void TestFormParties::form34InstallerPickerWorksByMouseAndTabPassesOver()
{
    Project p;
    // STRASSE is filled although this form has no box for it, as its text says; the four boxes
    // checked below take name, town, phone and mail.
    const int other = p.add("INST", {{"NAME", "Solar Sonne"}, {"ORT", "Lichtenau"}, {"TEL", "07 55"},
                                     {"MAIL", "sonne@example.de"}, {"STRASSE", "Nicht gezeigt 1"}});
    // Made before form 34, so that form 34's record is the last one added when the window opens.
    // It starts with the sample installer, which makes a change of the wrong record noticeable.
    const int sibling = p.form(37, p.inst);
    const int own = p.form(34);
    const auto w = openForm(p, 34);
    LayoutView* v = w->layoutView;
    for (const char* name : {"Txtlbl48", "Txtlbl45", "Txtlbl52", "Txtlbl68"})
        QVERIFY2(textOf(v, name).isEmpty(), name);
    // Holds the parameters of the latest opening, with the role added under its own key, so that
    // both can be checked after the click.
    QVariantMap passed;
    int hand = 0;
    PickerScript picker([&](PickerRole role, const QVariantMap& param, QWidget*) {
        passed = param;
        passed.insert("role", int(role));
        QVariantMap back = param;
        if (hand)
            back.insert("IN_KNUEPF", hand);
        return back;
    });
    auto* button = v->findChild<cmd*>("Cmd1");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);  // cancelled: the key stays 0
    QCOMPARE(passed.value("IN_KNUEPF").toInt(), 0);
    QCOMPARE(passed.value("role").toInt(), int(PickerRole::Installer));
    QCOMPARE(p.indi("ID_INST").toInt(), 0);
    hand = other;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(p.indi("ID_INST").toInt(), other);
    QCOMPARE(textOf(v, "Txtlbl48"), QStringLiteral("Solar Sonne"));
    QCOMPARE(textOf(v, "Txtlbl45"), QStringLiteral("Lichtenau"));
    QCOMPARE(textOf(v, "Txtlbl52"), QStringLiteral("07 55"));
    QCOMPARE(textOf(v, "Txtlbl68"), QStringLiteral("sonne@example.de"));
    QCOMPARE(w->netDepth(), 0);
    // Tab goes from the site's town past the installer block and its button to the power data.
    QVERIFY(!(button->focusPolicy() & Qt::TabFocus));
    // Compares with the very next stop after the town box. A single box of the installer block
    // left in the Tab order would come first and fail this.
    QCOMPARE(tabAfter(boxNamed(v, "Txt2")), boxNamed(v, "Txtlbl4"));
    // The project's other form keeps its own installer.
    Cursor* indi = p.s.cursor("INDI");
    // The installer key belongs to each INDI record, so the sibling must still have the sample
    // installer.
    indi->seek(sibling, "ID");
    QCOMPARE(indi->value("ID_INST").toInt(), p.inst);
    // Back to the form's own record, because its window is still open and closes only when the
    // test returns.
    indi->seek(own, "ID");
}

// A row names its two boxes where it matters which they are; otherwise any two boxes with the
// binding will do. "Txtlbl30" on form 29 gives the left edge that both town boxes have to share.
void TestFormParties::aSlotBoundTwiceStaysInSync_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("binding");
    QTest::addColumn<QStringList>("members");  // the two boxes; empty: whichever two bind it
    QTest::addColumn<QString>("first");        // typed into the first box
    QTest::addColumn<QString>("second");       // then into the second
    QTest::addColumn<int>("width");            // -1: the field's own
    QTest::addColumn<QString>("alignedWith");  // a box of the same block, left edge on one line with both
    QTest::addColumn<QString>("untouched");    // a slot of the same meaning elsewhere that stays empty
    QTest::newRow("7 town") << 7 << "INDI.MITTEL020" << QStringList{"Txtlbl31", "Txtlbl75"} << "Durlach" << "Grötzingen" << 30
                            << "" << "";
    QTest::newRow("11 town") << 11 << "INDI.MITTEL020" << QStringList{} << "Karlsruhe" << "Ettlingen" << 30 << "" << "";
    QTest::newRow("15") << 15 << "INDI.MITTEL029" << QStringList{} << "Karlsruhe" << "Ettlingen" << 30 << "" << "";
    QTest::newRow("29 billing town") << 29 << "INDI.MITTEL020" << QStringList{"Txtlbl31", "Txtlbl75"} << "Albstadt" << "Ebingen"
                                     << 30 << "Txtlbl30" << "";
    // Here the town is the landowner's, kept in the project. INDI.MITTEL020 holds a town on forms
    // 7, 11 and 29, so it has to stay empty on this one. The width is left unchecked with -1.
    QTest::newRow("6 owner town") << 6 << "PJ.GRUNDORT" << QStringList{"Txtlbl2", "Txtlbl31"} << "Eigenort" << "Neuort" << -1
                                  << "" << "INDI.MITTEL020";
}

// Types into the first box and looks at the second, then the other way round. Both directions are
// needed: a link that worked one way only would pass the first half.
void TestFormParties::aSlotBoundTwiceStaysInSync()
{
    QFETCH(int, n);
    QFETCH(QString, binding);
    QFETCH(QStringList, members);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, width);
    QFETCH(QString, alignedWith);
    QFETCH(QString, untouched);
    Project p;
    p.form(n);
    const auto w = openForm(p, n);
    const Layout& l = w->layoutView->layout();
    QStringList both = bindersOf(l, binding);
    QCOMPARE(both.size(), 2);
    // Both lists are sorted before comparing, so the order in which the layout lists the boxes
    // does not matter. Afterwards the row's own order is restored, because "first" and "second"
    // belong to particular boxes.
    if (!members.isEmpty()) {
        std::sort(both.begin(), both.end());
        QStringList named = members;
        std::sort(named.begin(), named.end());
        QCOMPARE(both, named);
        both = members;  // typed in this order
    }
    // The layout has to mark both boxes as sharing a slot, not just the one that comes later.
    for (const QString& name : both)
        QVERIFY2(l.member(name)->boundTwice, qPrintable(name));
    txt* a = boxNamed(w->layoutView, both[0]);
    txt* b = boxNamed(w->layoutView, both[1]);
    QVERIFY(a && b);
    type(a, first);
    QCOMPARE(stored(p, binding), first);
    QCOMPARE(b->text(), first);  // at once, before any refresh
    type(b, second);
    QCOMPARE(a->text(), second);
    QCOMPARE(stored(p, binding), second);
    if (width > 0)
        QCOMPARE(a->maxLength(), width);
    if (!alignedWith.isEmpty()) {
        // Both stand in one block, one under the other.
        const Member* ma = l.member(both[0]);
        // Same page and same left edge for the two, and the row's reference box must start on that
        // edge too.
        const Member* mb = l.member(both[1]);
        QCOMPARE(ma->at.page, mb->at.page);
        QCOMPARE(ma->at.rect.left(), mb->at.rect.left());
        QCOMPARE(l.member(alignedWith)->at.rect.left(), ma->at.rect.left());
    }
    // Typing through the one binding must not fill the similar slot as well.
    if (!untouched.isEmpty())
        QCOMPARE(stored(p, untouched), QString());
}

// The site appears in two blocks bound to the same project fields, but only one of them may be
// typed into. The other has to follow at once, without a refresh.
void TestFormParties::form27SiteShownTwiceIsEditedInTheObjectBlock()
{
    Project p;
    p.form(27);
    const auto w = openForm(p, 27);
    LayoutView* v = w->layoutView;
    const Layout& l = w->layoutView->layout();
    // Three fields with two boxes each make up the six boxes checked below.
    for (const char* field : {"PJ.OBJEKTSTRASSE", "PJ.OBJEKTPLZ", "PJ.OBJEKTORT"}) {
        const QStringList both = bindersOf(l, field);
        QCOMPARE(both.size(), 2);
        for (const QString& name : both)
            QVERIFY(l.member(name)->boundTwice);
    }
    // The operator block shows the site and takes no input; the object block edits it.
    for (const char* shown : {"Txtlbl19", "Txtlbl21", "Txtlbl7"})
        QVERIFY(!boxNamed(v, shown)->isEnabled());
    for (const char* edited : {"Txtlbl6", "Txtlbl8", "Txtlbl9"})
        QVERIFY(boxNamed(v, edited)->isEnabled());
    QCOMPARE(boxNamed(v, "Txtlbl19")->text(), QStringLiteral("Baustraße 12"));
    // All three are typed before any is compared, so an update for one field that put back an old
    // value in another would show.
    type(boxNamed(v, "Txtlbl6"), QStringLiteral("Am Ladepark 4"));
    type(boxNamed(v, "Txtlbl8"), QStringLiteral("72070"));
    type(boxNamed(v, "Txtlbl9"), QStringLiteral("Tübingen"));
    QCOMPARE(boxNamed(v, "Txtlbl19")->text(), QStringLiteral("Am Ladepark 4"));
    QCOMPARE(boxNamed(v, "Txtlbl21")->text(), QStringLiteral("72070"));
    QCOMPARE(boxNamed(v, "Txtlbl7")->text(), QStringLiteral("Tübingen"));
    Cursor* pj = p.s.cursor("PJ");
    QCOMPARE(pj->value("OBJEKTSTRASSE").toString(), QStringLiteral("Am Ladepark 4"));
    QCOMPARE(pj->value("OBJEKTORT").toString(), QStringLiteral("Tübingen"));
    // The connection owner is the project's landowner, edited here; the operator its customer.
    QCOMPARE(boxNamed(v, "Txtlbl3")->text(), QStringLiteral("Altbesitz"));
    QVERIFY(boxNamed(v, "Txtlbl3")->isEnabled());
    QCOMPARE(boxNamed(v, "Txtlbl71")->text(), QStringLiteral("Musterfrau, Erika"));
    w->hide();
}

void TestFormParties::formsShareTheProjectButKeepTheirRecords_data()
{
    // Typed into form n (and, where named, an installer picked there); then each sibling record
    // is checked, and the last sibling opened in its window.
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("siblings");
    QTest::addColumn<bool>("siblingsLater");  // made after the typing, else before form n
    QTest::addColumn<bool>("installer");      // every record starts with the sample installer
    QTest::addColumn<QStringList>("emptyBefore");
    QTest::addColumn<Texts>("typed");
    QTest::addColumn<QString>("pickInstaller");  // the installer button of form n, or none
    QTest::addColumn<Texts>("after");             // stored for form n, "TABLE.FIELD"
    QTest::addColumn<Texts>("siblingRecord");     // stored in every sibling record
    QTest::addColumn<Texts>("siblingShows");      // shown in the last sibling's window
    QTest::addColumn<QStringList>("siblingEnabled");
    QTest::addColumn<QStringList>("siblingDisabled");
    QTest::addColumn<Widths>("widths");
    // MITTEL008 gets "2" in form 22's record and has to stay empty in those of 21 and 23. The
    // street goes to the project and therefore shows in form 23's window, but its installer must
    // still be "Elektro Blitz", not the one picked on form 22.
    QTest::newRow("21, 22, 23: own slots and installer")
        << 22 << QList<int>{21, 23} << false << true << QStringList{} << Texts{{"Txt5", "2"}, {"Txtlbl3", "Kurpark 1"}} << "Cmd2"
        << Texts{{"INDI.MITTEL008", "2"}} << Texts{{"INDI.MITTEL008", ""}}
        << Texts{{"Txtlbl3", "Kurpark 1"}, {"Txtlbl27", "Elektro Blitz"}} << QStringList{} << QStringList{} << Widths{};
    // "Hinterhaus" must neither reach the project's OBJEKTORTSTEIL nor show on form 37, while
    // street and district typed next to it do appear there.
    QTest::newRow("36, 37: the site shared, the supplement each form's own")
        << 36 << QList<int>{37} << false << false << QStringList{}
        << Texts{{"Txtlbl19", "Elbufer 7"}, {"Txtlbl22", "Neustadt"}, {"Txtlbl6", "Hinterhaus"}} << ""
        << Texts{{"PJ.OBJEKTSTRASSE", "Elbufer 7"}, {"PJ.OBJEKTBAUGEBIET", "Neustadt"}, {"PJ.OBJEKTORTSTEIL", ""}} << Texts{}
        << Texts{{"Txtlbl19", "Elbufer 7"}, {"Txtlbl22", "Neustadt"}, {"Txtlbl6", ""}} << QStringList{"Txtlbl19"}
        << QStringList{"Txtlbl11"} << Widths{};
    // Two records of the same form number, the second made only after typing. That shows a new
    // record does not take over what an earlier one holds: Txtlbl12 is empty again, but the site
    // street is there. PJ.GRUNDSTRASSE stays empty because this address goes into the record.
    QTest::newRow("31 twice: the parties typed into each record")
        << 31 << QList<int>{31} << true << false << QStringList{"Txtlbl12"}
        << Texts{{"Txtlbl12", "Eigentümerweg 1"}, {"Txtlbl19", "Neue Straße 5"}} << ""
        << Texts{{"INDI.MITTEL007", "Eigentümerweg 1"}, {"PJ.OBJEKTSTRASSE", "Neue Straße 5"}, {"PJ.GRUNDSTRASSE", ""}} << Texts{}
        << Texts{{"Txtlbl12", ""}, {"Txtlbl19", "Neue Straße 5"}} << QStringList{} << QStringList{} << Widths{{"Txtlbl12", 30}};
}

// Works through three stages: type into form n, inspect the sibling records and one sibling's
// window, then return to form n's record. The last step catches a sibling window that wrote into
// the wrong record.
void TestFormParties::formsShareTheProjectButKeepTheirRecords()
{
    QFETCH(int, n);
    QFETCH(QList<int>, siblings);
    QFETCH(bool, siblingsLater);
    QFETCH(bool, installer);
    QFETCH(QStringList, emptyBefore);
    QFETCH(Texts, typed);
    QFETCH(QString, pickInstaller);
    QFETCH(Texts, after);
    QFETCH(Texts, siblingRecord);
    QFETCH(Texts, siblingShows);
    QFETCH(QStringList, siblingEnabled);
    QFETCH(QStringList, siblingDisabled);
    QFETCH(Widths, widths);
    Project p;
    // A second installer, so that a picked one can be told from the one every record starts with.
    const int other = p.add("INST", {{"NAME", "Strom & Co"}});
    const int start = installer ? p.inst : 0;
    QList<int> siblingIds;
    // Existing siblings are made before form n, so that n is the record added last when its window
    // opens.
    if (!siblingsLater)
        for (int s : siblings)
            siblingIds << p.form(s, start);
    const int id = p.form(n, start);
    PickerScript picker([&](PickerRole role, const QVariantMap& param, QWidget*) {
        QVariantMap back = param;
        if (role == PickerRole::Installer)
            back.insert(QStringLiteral("IN_KNUEPF"), other);
        return back;
    });
    {
        const auto w = openForm(p, n);
        for (const QString& name : emptyBefore)
            QVERIFY2(textOf(w->layoutView, name).isEmpty(), qPrintable(name));
        typeInto(w->layoutView, typed);
        if (!pickInstaller.isEmpty()) {
            QTest::mouseClick(w->layoutView->findChild<cmd*>(pickInstaller), Qt::LeftButton);
            // The box is named here and not in the row, so a further row with an installer button
            // needs a form that shows the firm in Txtlbl27.
            QCOMPARE(textOf(w->layoutView, "Txtlbl27"), QStringLiteral("Strom & Co"));
        }
        checkWidths(w->layoutView, widths);
    }
    Cursor* indi = p.s.cursor("INDI");
    // The window has closed by now, and INDI must still stand on its record; the checks that
    // follow read from there.
    QCOMPARE(indi->value("ID").toInt(), id);
    checkStored(p, after, QStringLiteral("getippt"));
    if (!pickInstaller.isEmpty())
        QCOMPARE(indi->value("ID_INST").toInt(), other);
    if (siblingsLater)
        for (int s : siblings)
            siblingIds << p.form(s, start);
    for (int sibling : siblingIds) {
        // The seek comes first because checkStored reads whatever record is current.
        QVERIFY(indi->seek(sibling, "ID"));
        checkStored(p, siblingRecord, QStringLiteral("Nachbar %1").arg(sibling));
        QCOMPARE(indi->value("ID_INST").toInt(), start);
    }
    {
        // The loop has left INDI on the last sibling, and that is the record whose window is
        // opened. Several records can share a form number, as in the row with 31 twice.
        const auto w = openForm(p, siblings.last());
        checkShown(w->layoutView, siblingShows, QStringLiteral("Nachbar"));
        for (const QString& name : siblingEnabled)
            QVERIFY2(boxNamed(w->layoutView, name)->isEnabled(), qPrintable(name));
        for (const QString& name : siblingDisabled)
            QVERIFY2(!boxNamed(w->layoutView, name)->isEnabled(), qPrintable(name));  // the installer is shown only
    }
    // Form n's record still holds what was typed into it.
    QVERIFY(indi->seek(id, "ID"));
    checkStored(p, after, QStringLiteral("wieder"));
}

// The record starts with names in two parties and a street in one of them. If ticking any box
// copied or cleared a block, one of these values would change or an empty slot would be filled.
void TestFormParties::form36CopiesNothingBetweenItsParties()
{
    Project p;
    p.form(36);
    Cursor* indi = p.s.cursor("INDI");
    indi->replaceAll({{"MITTEL006", "Nehmer, Nora"}, {"MITTEL009", "Hauptweg 1"}, {"MITTEL028", "Nutzer, Nils"}});
    const auto w = openForm(p, 36);
    LayoutView* v = w->layoutView;
    // No box clears another.
    for (const char* name : {"Chklbl64", "Chklbl65", "Chklbl1", "Chklbl3", "Chklbl2", "Chklbl42", "Chklbl41"})
        tick(v, name);
    // Read only after all seven ticks, so a box that switched off an earlier one is found
    // whichever pair it concerns.
    for (const char* slot : {"LOG012", "LOG013", "LOG017", "LOG018", "LOG001", "LOG002", "LOG003"})
        QVERIFY2(p.indi(slot).toBool(), slot);
    // "entspricht Anschlussnehmer" copies nothing: the user's block keeps what was typed, the rest stays empty.
    QCOMPARE(p.indi("MITTEL028").toString(), QStringLiteral("Nutzer, Nils"));
    QCOMPARE(p.indi("MITTEL031").toString().trimmed(), QString());
    QCOMPARE(textOf(v, "Txtlbl36"), QString());
    QCOMPARE(p.s.cursor("PJ")->value("GRUNDNAME").toString(), QStringLiteral("Altbesitz"));  // no landowner either
    // Ticking "Strom" adds no form to the project.
    Cursor* all = p.s.openTable("INDI", "ALL_INDI");
    int forms = 0;
    // Counts the records that belong to this project; the one made at the start must be the only
    // one.
    for (all->goTop(); !all->eof(); all->skip())
        forms += all->value("ID_PROJ").toInt() == p.pj ? 1 : 0;
    QCOMPARE(forms, 1);
    // The text slots take any text: a word as the postcode, a birth date as typed.
    type(boxNamed(v, "Txtlbl76"), "ohne PLZ");
    type(boxNamed(v, "Txtlbl77"), "irgendwann 1970");
    QCOMPARE(p.indi("MITTEL011").toString(), QStringLiteral("ohne PLZ"));
    QCOMPARE(p.indi("MITTEL008").toString(), QStringLiteral("irgendwann 1970"));
}

// On this form the installing firm is not a record picked from INST but the user's own, taken from
// the master data. The test follows it through opening, a change in the master data window and the
// choice of an installer.
void TestFormParties::form28OwnFirmFollowsTheMasterData()
{
    Project p;
    // Set before the window opens, so that the first display already comes from these values. This
    // is the application's copy, not part of the project.
    goApp->oKonstant.insert({{"NAME1", "Elektro Sonne GmbH"}, {"NAME2", "Meisterbetrieb"}, {"STRASSE", "Werkweg 2"},
                             {"PLZ_ORT", "72160"}, {"ORT", "Horb"}, {"TEL", "07451 1"}, {"MAIL", "info@sonne.de"}});
    p.form(28);
    const auto w = openForm(p, 28);
    LayoutView* v = w->layoutView;
    // One table for two checks: the texts shown, and that each of these boxes is disabled because
    // the firm is maintained elsewhere.
    const Texts firm = {{"Txtlbl14", "Elektro Sonne GmbH"}, {"Txtlbl15", "Meisterbetrieb"}, {"Txtlbl13", "Werkweg 2"},
                        {"Txtlbl1", "72160"}, {"Txtlbl12", "Horb"}, {"Txtlbl17", "07451 1"}, {"Txtlbl18", "info@sonne.de"}};
    checkShown(v, firm, QStringLiteral("Stammdaten"));
    for (const QString& name : firm.keys())
        QVERIFY2(!boxNamed(v, name)->isEnabled(), qPrintable(name));
    // No installer yet: only the register card and the operator stay empty.
    QVERIFY(boxNamed(v, "Txtlbl49")->text().isEmpty() && boxNamed(v, "Txtlbl51")->text().isEmpty());
    // The plant address is the project's site and customer, shown only.
    QCOMPARE(boxNamed(v, "Txtlbl19")->text(), QStringLiteral("Baustraße 12"));
    QVERIFY(!boxNamed(v, "Txtlbl19")->isEnabled());
    QCOMPARE(boxNamed(v, "Txtlbl8")->text(), QString());
    // The master data window, closed with its exit button, hands over a fresh copy.
    {
        // A window of its own with a limited lifetime: it is gone before the form is refreshed, so
        // what the form then shows comes from what was handed over on closing.
        frmStammdaten master;
        master.show();
        master.Refresh();
        master.txtName1->Txt1->setFocus();
        // With everything selected, the typed name replaces the old one instead of being added to
        // it.
        master.txtName1->Txt1->selectAll();
        type(master.txtName1->Txt1, QStringLiteral("Elektro Mond KG"));
        master.txtTel->Txt1->setFocus();
        master.txtTel->Txt1->selectAll();
        QTest::keyClick(master.txtTel->Txt1, Qt::Key_Delete);
        // A line edit reports the end of editing on Return or when it loses focus, not on Delete.
        // The signal is therefore sent by hand, so that the emptied field counts as edited.
        Q_EMIT master.txtTel->Txt1->editingFinished();
        QTest::mouseClick(master.cmdExit, Qt::LeftButton);
        // Closing with changes must not bring up any message.
        QVERIFY(Dialogs::shown().isEmpty());
    }
    QCOMPARE(goApp->oKonstant.value("NAME1").toString().trimmed(), QStringLiteral("Elektro Mond KG"));
    // The form was open all the time; the new copy is compared after a refresh.
    w->Refresh();
    QCOMPARE(boxNamed(v, "Txtlbl14")->text(), QStringLiteral("Elektro Mond KG"));
    QCOMPARE(boxNamed(v, "Txtlbl17")->text(), QString());  // an emptied field shows empty
    // Choosing an installer fills only its register card and operator; the firm stays ours.
    PickerScript picker([&](PickerRole, const QVariantMap&, QWidget*) { return QVariantMap{{"IN_KNUEPF", p.inst}}; });
    // The script answers every picker with the sample installer, whose firm is "Elektro Blitz".
    // That name must not appear in the firm block.
    QTest::mouseClick(v->findChild<cmd*>("Cmd2"), Qt::LeftButton);
    QCOMPARE(p.indi("ID_INST").toInt(), p.inst);
    QCOMPARE(boxNamed(v, "Txtlbl49")->text(), QStringLiteral("A-4711"));
    QCOMPARE(boxNamed(v, "Txtlbl51")->text(), QStringLiteral("Netze Süd"));
    QCOMPARE(boxNamed(v, "Txtlbl14")->text(), QStringLiteral("Elektro Mond KG"));
    QCOMPARE(w->netDepth(), 0);
    QCOMPARE(boxNamed(v, "Txtlbl20")->maxLength(), 10);  // the count of inverters, a short slot
}

QTEST_MAIN(TestFormParties)
#include "tst_formparties.moc"
