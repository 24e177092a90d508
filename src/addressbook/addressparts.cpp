#include "addressparts.h"
#include "frmmain.h"
#include "oapp.h"

#include <QLayout>

#include <algorithm>

namespace talvika {

txtlblcmd* sideButton(txtlblcmd* field)
{
    field->Cmd1->setFocusPolicy(Qt::NoFocus);
    return field;
}

txtlblcmd* mapField(frmmain* form, QWidget* parent, const QString& name, const QString& caption, const QString& alias,
                    const QString& street, const QString& postcode, const QString& town)
{
    auto* f = sideButton(new txtlblcmd(name, caption, alias + QLatin1Char('.') + street, QStringLiteral("google.png"), parent));
    f->Cmd1->setToolTip(QStringLiteral("Anschrift in Google Maps anzeigen"));
    QObject::connect(f->Cmd1, &QPushButton::clicked, form, [form, alias, street, postcode, town] {
        form->flushEdits();
        Cursor* c = form->session().cursor(alias);
        if (c && !c->eof())
            goApp->GoogleMaps(c->value(street).toString(), c->value(postcode).toString(), c->value(town).toString());
    });
    return f;
}

txtlblcmd* mailField(frmmain* form, QWidget* parent, const QString& name, const QString& caption, const QString& source)
{
    auto* f = sideButton(new txtlblcmd(name, caption, source, QStringLiteral("mail.png"), parent));
    f->Cmd1->setToolTip(QStringLiteral("EMail-Programm öffnen und eine Mail schreiben"));
    QObject::connect(f->Cmd1, &QPushButton::clicked, form, [f] {
        const QString address = f->Txt1->text().trimmed();
        if (!address.isEmpty())
            goApp->ShellExec(QStringLiteral("mailto:") + address);
    });
    return f;
}

txtlblcmd* webField(frmmain* form, QWidget* parent, const QString& name, const QString& caption, const QString& source)
{
    auto* f = sideButton(new txtlblcmd(name, caption, source, QStringLiteral("explorer.gif"), parent));
    f->Cmd1->setToolTip(QStringLiteral("Browser öffnen und Homepage aufrufen"));
    QObject::connect(f->Cmd1, &QPushButton::clicked, form, [f] {
        const QString address = f->Txt1->text().trimmed();
        if (!address.isEmpty())
            goApp->ShellExec(address);
    });
    return f;
}

txtlblcmd* smsField(QWidget* parent, const QString& name, const QString& caption, const QString& source)
{
    auto* f = sideButton(new txtlblcmd(name, caption, source, {}, parent));
    f->Cmd1->setText(QStringLiteral("SMS"));
    f->Cmd1->setFixedWidth(44);
    f->Cmd1->setToolTip(QStringLiteral("SMS in Planung"));
    f->Cmd1->nEdStatus = 0;
    return f;
}

txtlblcmd* letterButtonField(QWidget* parent, const QString& name, const QString& caption, const QString& source, const QString& alias)
{
    auto* f = sideButton(new txtlblcmd(name, caption, source, QStringLiteral("word.gif"), parent));
    f->Cmd1->setToolTip(QStringLiteral("Einen Brief mit Word erstellen"));
    f->Cmd1->nEdStatus = 1;
    f->Cmd1->cAlias = alias;
    return f;
}

txtlblcmd* letterField(frmmain* form, QWidget* parent, const QString& name, const QString& caption, const QString& source,
                       const cusWord& request)
{
    auto* f = letterButtonField(parent, name, caption, source, request.cAlias);
    QObject::connect(f->Cmd1, &QPushButton::clicked, form, [form, request] { openLetterForm(form, request); });
    return f;
}

namespace {
class BirthdayInfo : public lbl {
public:
    using lbl::lbl;
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        const int longest = std::max(fm.horizontalAdvance(QStringLiteral("999 Jahre, Geburtstag in 365 Tagen")),
                                     fm.horizontalAdvance(QStringLiteral("999 Jahre, hat heute Geburtstag!")));
        return {longest + 2 * margin() + 4, lbl::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};
} // namespace

lbl* birthdayInfo(QWidget* parent)
{
    auto* info = new BirthdayInfo(QStringLiteral("lblGebInfo"), {}, parent);
    info->ControlSource = QStringLiteral("=gebInfo");
    return info;
}

void newDeleteButtons(QWidget* parent, QLayout* layout, cmd*& neu, cmd*& del, const QString& suffix)
{
    neu = new cmd(QStringLiteral("cmdNeu") + suffix, QStringLiteral("Neuanlage"), QStringLiteral("neu.png"), parent);
    neu->nEdStatus = 2;
    del = new cmd(QStringLiteral("cmdDelete") + suffix, QStringLiteral("Löschen"), QStringLiteral("delete.png"), parent);
    del->nEdStatus = 1;  // only while the selected table has a current record
    layout->addWidget(neu);
    layout->addWidget(del);
}

} // namespace talvika
