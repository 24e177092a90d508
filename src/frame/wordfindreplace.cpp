#include "wordfindreplace.h"
#include "dialogs.h"
#include "docx.h"
#include "oapp.h"
#include "officefiles.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>

namespace talvika {

namespace {

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// "%1" and "%2" filled in one pass, so a file name holding "%2" keeps it.
QString fillArgument(const QString& pattern, const QString& file, const QString& printer)
{
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('%') && i + 1 < pattern.size()
            && (pattern.at(i + 1) == QLatin1Char('1') || pattern.at(i + 1) == QLatin1Char('2'))) {
            out += pattern.at(++i) == QLatin1Char('1') ? file : printer;
            continue;
        }
        out += pattern.at(i);
    }
    return out;
}

void fail(const QString& text) { Dialogs::message(nullptr, QMessageBox::Warning, QStringLiteral("Info"), text); }

} // namespace

wordfindreplace::wordfindreplace(DataSession* session) : m_session(session ? session : &goApp->mainSession()) {}

wordfindreplace::~wordfindreplace() { delete m_statusWindow; }

QString wordfindreplace::valueText(const FieldDef& field, const QVariant& value)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
        return value.toString().trimmed();
    case FieldType::Integer:
    case FieldType::Numeric:
        return QString::number(value.toDouble(), 'f', 2);
    case FieldType::Date:
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    case FieldType::Logical:
        return value.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    }
    return value.toString();
}

void wordfindreplace::status(const QString& text)
{
    m_status << text;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!m_statusWindow) {
        m_statusWindow = new QLabel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_statusWindow->setObjectName(QStringLiteral("wordStatus"));
        m_statusWindow->setStyleSheet(QStringLiteral("background: #ffffe0; border: 1px solid #808080; padding: 8px;"));
    }
    m_statusWindow->setText(text);
    m_statusWindow->adjustSize();
    m_statusWindow->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int wordfindreplace::replaceAll(const QString& find, const QString& with, bool dropLonely)
{
    if (!m_doc || find.isEmpty())
        return 0;
    const Qt::CaseSensitivity cs = lMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto finder = [&](const QString& text) {
        QList<docx::Match> l;
        int pos = 0;
        while ((pos = text.indexOf(find, pos, cs)) >= 0) {
            const int end = pos + int(find.size());
            const bool whole = !lMatchWholeWord
                || ((pos == 0 || !wordChar(text.at(pos - 1)) || !wordChar(find.front()))
                    && (end >= text.size() || !wordChar(text.at(end)) || !wordChar(find.back())));
            if (whole) {
                l << docx::Match{pos, int(find.size()), with, dropLonely};
                pos = end;
            } else {
                ++pos;
            }
        }
        return l;
    };
    int count = 0;
    for (const QString& name : m_parts) {
        QString xml = QString::fromUtf8(m_doc->part(name));
        const int n = docx::replaceInParagraphs(xml, finder);
        if (n > 0)
            m_doc->setPart(name, xml.toUtf8());
        count += n;
    }
    return count;
}

int wordfindreplace::ReplaceIt()
{
    return replaceAll(cFindText, cReplaceWith, false);
}

bool wordfindreplace::DoIt()
{
    m_status.clear();
    m_result.clear();
    if (cWordName.isEmpty() || !QFileInfo(cWordName).isFile()) {
        fail(QStringLiteral("Word-Dokument ") + cWordName + QStringLiteral(" ist nicht vorhanden!"));
        return false;
    }
    Cursor* c = m_session->selected();
    if (!c || c->eof()) {
        fail(QStringLiteral("Keine Tabelle geöffnet oder keine Datensätze vorhanden!"));
        return false;
    }
    struct StatusEnd {
        QLabel*& w;
        ~StatusEnd()
        {
            if (w)
                w->hide();
        }
    } statusEnd{m_statusWindow};

    status(QStringLiteral("Starte MS-Word"));
    status(QStringLiteral("Öffne Dokument"));
    QString target = cWordName;
    if (!cWordNameNeu.isEmpty()) {
        if (QFileInfo(cWordNameNeu).absoluteFilePath() != QFileInfo(cWordName).absoluteFilePath()) {
            if (QFileInfo::exists(cWordNameNeu))
                QFile::remove(cWordNameNeu);
            if (!QFile::copy(cWordName, cWordNameNeu)) {
                fail(QStringLiteral("Das Word-Dokument kann nicht nach %1 kopiert werden.").arg(cWordNameNeu));
                return false;
            }
        }
        target = cWordNameNeu;
    }
    m_doc = std::make_unique<docx::Package>();
    if (!m_doc->loadDocument(target)) {
        fail(m_doc->error());
        m_doc.reset();
        return false;
    }
    m_parts = m_doc->textParts();

    for (int i = 0; i < c->fields().size(); ++i) {
        const FieldDef& f = c->fields()[i];
        const QString placeholder = QLatin1Char('@') + f.name + QLatin1Char('@');
        status(QStringLiteral("Suche nach Feld: ") + f.name);
        const QVariant v = c->value(i);
        if (f.type == FieldType::Text && v.toString().trimmed().isEmpty()) {
            // A paragraph that holds only this placeholder goes; elsewhere it becomes nothing.
            replaceAll(placeholder, {}, true);
            continue;
        }
        replaceAll(placeholder, valueText(f, v), false);
    }
    replaceAll(QStringLiteral("@TagesDatum@"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), false);

    if (lSpeichern) {
        status(QStringLiteral("Speichere Dokument"));
    } else {
        // Never written over the original: the filled document is a new file the user may save.
        const QString folder = OfficeFiles::documentsFolder();
        if (folder.isEmpty()) {
            fail(QStringLiteral("Der Ordner für Briefe kann nicht angelegt werden."));
            return false;
        }
        target = OfficeFiles::uniquePath(folder, QFileInfo(cWordName).completeBaseName(), QStringLiteral(".docx"));
    }
    docx::makeDocument(*m_doc);
    if (!m_doc->save(target)) {
        fail(m_doc->error());
        return false;
    }
    m_result = target;
    if (lDrucken) {
        status(QStringLiteral("Drucke Dokument"));
        if (!print(target))
            return false;
    }
    if (lSpeichern)
        status(QStringLiteral("Schließe MS-Word"));
    else
        goApp->ShellExecFile(target);
    return true;
}

bool wordfindreplace::print(const QString& path)
{
    QString command = cDruckBefehl;
    if (command.isEmpty() && goApp)
        command = goApp->HandleIni(QStringLiteral("EINSTELLUNGEN"), QStringLiteral("WORDDRUCK"), {}, 1).trimmed();
    QString program;
    QStringList args;
    if (!command.isEmpty()) {
        // Arguments are filled one by one, never through a shell: a file or printer name stays one argument.
        args = QProcess::splitCommand(command);
        if (!args.isEmpty())
            program = args.takeFirst();
        for (QString& a : args)
            a = fillArgument(a, path, cDruckerName);
    } else if (OfficeFiles::officeProgram().isEmpty()) {
        fail(QStringLiteral("Das Dokument %1 kann nicht gedruckt werden: Es ist kein Programm zum Drucken eingerichtet "
                            "(Einstellung WORDDRUCK) und LibreOffice ist nicht installiert.")
                 .arg(path));
        return false;
    }
    const QStringList office = cDruckerName.isEmpty() ? QStringList{QStringLiteral("-p"), path}
                                                      : QStringList{QStringLiteral("--pt"), cDruckerName, path};
    // Each copy is waited for: a print that failed is reported, never taken for done.
    for (int i = 0; i < std::max(1, nKopien); ++i) {
        const OfficeFiles::ProgramRun r = program.isEmpty() ? OfficeFiles::office(office, kPrintTimeoutMs)
                                                            : OfficeFiles::runner(program, args, kPrintTimeoutMs);
        if (!r.ok) {
            fail(QStringLiteral("Das Dokument %1 kann nicht gedruckt werden: %2").arg(path, r.message()));
            return false;
        }
    }
    return true;
}

} // namespace talvika
