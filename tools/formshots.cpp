// Saves a picture of each address-book form and of each page of the project form on a few
// sample rows, for a human look:
//   formshots <folder>     (run under xvfb-run, or with QT_QPA_PLATFORM=offscreen)
#include "addressbook.h"
#include "frminst.h"
#include "frmkunden.h"
#include "frmprojekte.h"
#include "oapp.h"

#include <QApplication>
#include <QScrollBar>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#if __has_include("frmpartner.h")
#include "frmpartner.h"
#define TALVIKA_HAVE_PARTNER 1
#endif

using namespace talvika;

static void addRow(DataSession& s, const QString& table, const QVariantMap& values)
{
    Cursor* c = s.cursor(table);
    c->appendBlank();
    QVariantMap v = values;
    const QString key = tableDef(table)->keyField;
    v.insert(key, goApp->NeueNr(table, key));
    c->replaceAll(v);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    QTemporaryDir dir;
    oApp a(dir.path());
    a.My1Time();
    a.ProfilCheck();
    {
        DataSession s(a.database(), CompareMode::Exact);
        s.openTable(QStringLiteral("KV"));
        s.openTable(QStringLiteral("INST"));
        s.openTable(QStringLiteral("KP"));
        addRow(s, QStringLiteral("KV"), {{"NACHNAME", "Müller"}, {"VORNAME", "Hans"}, {"STRASSE", "Hauptstraße 5"}, {"PLZ_ORT", "70173"},
                                         {"ORT", "Stuttgart"}, {"TEL", "0711 123456"}, {"GEBURTSTAG", QDate(1968, 5, 4)}});
        addRow(s, QStringLiteral("KV"), {{"NACHNAME", "Schäfer"}, {"VORNAME", "Anna"}, {"NAMEFIRMA", "Schäfer Bau GmbH"},
                                         {"STRASSE", "Lindenallee 12"}, {"PLZ_ORT", "01067"}, {"ORT", "Dresden"}});
        addRow(s, QStringLiteral("INST"), {{"NAME", "Elektro Weiß"}, {"VORNAME", "Jörg"}, {"ORT", "Köln"}, {"MOBIL", "0170 5555"}});
        addRow(s, QStringLiteral("KP"), {{"FIRMA1", "Netze Süd"}, {"TYP", 1}, {"ORT", "Ulm"}, {"ABTEILUNG", "Netzanschluss"}, {"TEL", "0731 100"}});
        s.openTable(QStringLiteral("PJ"));
        s.openTable(QStringLiteral("KVWERT"));
        addRow(s, QStringLiteral("PJ"), {{"OBJEKTSTRASSE", "Gartenweg 14"}, {"OBJEKTPLZ", "70173"}, {"OBJEKTORT", "Stuttgart"}, {"KV_KNUEPF", 1},
                                         {"KP_KNUEPF", 1}, {"ANSCHLUSSNUTZER", "Familie Müller"}, {"OBJEKTFLUR", "1234/5"},
                                         {"ANGELEGT", QDate(2026, 3, 2)}, {"GRUNDNAME", "Müller, Hans"}, {"ANMERKUNG", "Zählerschrank erneuern."}});
        addRow(s, QStringLiteral("PJ"), {{"OBJEKTSTRASSE", "Lindenallee 12"}, {"OBJEKTPLZ", "01067"}, {"OBJEKTORT", "Dresden"}, {"KV_KNUEPF", 2},
                                         {"OBJEKTBAUGEBIET", "Am Elbhang"}, {"ANGELEGT", QDate(2026, 4, 20)}});
        const QList<QVariantMap> items{{{"WT_MENGE", 3.5}, {"WT_EINHEIT", "Std."}, {"WT_BESCHREIBUNG", "Zählerschrank gesetzt"}, {"WT_NETTO", 58.0}},
                                       {{"WT_MENGE", 25}, {"WT_EINHEIT", "mtr"}, {"WT_BESCHREIBUNG", "NYM-J 5x10"}, {"WT_NETTO", 7.85}},
                                       {{"WT_MENGE", 1}, {"WT_EINHEIT", "St."}, {"WT_BESCHREIBUNG", "Zählerplatz komplett"}, {"WT_NETTO", 1249.5}}};
        int order = 0;
        for (QVariantMap item : items) {
            item.insert("PJ_KNUEPF", 1);
            item.insert("WT_ORDER", ++order);
            addRow(s, QStringLiteral("KVWERT"), item);
        }
    }
    QStringList saved;
    auto shoot = [&](frmmain* f, const QString& name) {
        f->resize(1100, 720);
        f->show();
        f->Refresh();
        QApplication::processEvents();
        const QString file = QDir(out).filePath(name + QStringLiteral(".png"));
        f->grab().save(file);
        saved << file;
        delete f;
    };
    auto* kunden = new frmKunden;
    shoot(kunden, QStringLiteral("frmKunden"));
    auto* rolled = new frmKunden;
    rolled->resize(1100, 720);
    rolled->show();
    QApplication::processEvents();
    rolled->grdMain->horizontalScrollBar()->setValue(rolled->grdMain->horizontalScrollBar()->maximum());
    shoot(rolled, QStringLiteral("frmKunden_gerollt"));
    auto* kunden2 = new frmKunden;
    kunden2->pgfMain->setCurrentIndex(1);
    shoot(kunden2, QStringLiteral("frmKunden_seite2"));
    shoot(new frmInst, QStringLiteral("frmInst"));
#ifdef TALVIKA_HAVE_PARTNER
    shoot(new frmPartner, QStringLiteral("frmPartner"));
#endif
    for (int page = 0; page < 7; ++page) {
        auto* projekte = new frmProjekte({1});
        projekte->pgfMain->setCurrentIndex(page);
        shoot(projekte, QStringLiteral("frmProjekte_seite%1").arg(page + 1));
    }
    for (const auto& f : saved)
        std::printf("%s\n", f.toLocal8Bit().constData());
    return 0;
}
