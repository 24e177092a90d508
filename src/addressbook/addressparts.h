#pragma once
// Small building blocks the address forms share.

#include "controls.h"
#include "frmserienbrief.h"

#include <QString>

class QLayout;

namespace talvika {

class frmmain;

// The button beside a box is for the mouse: Tab goes from box to box, so a street, Tab and
// a postcode typed in a row land in street and postcode.
txtlblcmd* sideButton(txtlblcmd* field);
// A text box with a button that opens the web map for the street, postcode and town of a table.
txtlblcmd* mapField(frmmain* form, QWidget* parent, const QString& name, const QString& caption, const QString& alias,
                    const QString& street, const QString& postcode, const QString& town);
// A text box with a button that writes a mail to its address.
txtlblcmd* mailField(frmmain* form, QWidget* parent, const QString& name, const QString& caption, const QString& source);
// A text box with a button that opens its web address; an empty field opens nothing.
txtlblcmd* webField(frmmain* form, QWidget* parent, const QString& name, const QString& caption, const QString& source);
// A text box with the "SMS" button, which is never enabled.
txtlblcmd* smsField(QWidget* parent, const QString& name, const QString& caption, const QString& source);
// A text box with the Word button, enabled while alias has a current row; the caller connects it.
txtlblcmd* letterButtonField(QWidget* parent, const QString& name, const QString& caption, const QString& source, const QString& alias);
// A text box with the Word button: it takes the key of the request's table's current row and
// opens the letter form; disabled while that table has no current row.
txtlblcmd* letterField(frmmain* form, QWidget* parent, const QString& name, const QString& caption, const QString& source,
                       const cusWord& request);
// The label beside a birthday, showing the form's "=gebInfo". It is as wide as the longest
// text it can show, whatever it shows, so the boxes and frames around it keep their places
// while a date is typed.
lbl* birthdayInfo(QWidget* parent);
// "Neuanlage" and "Löschen" of a page.
void newDeleteButtons(QWidget* parent, QLayout* layout, cmd*& neu, cmd*& del, const QString& suffix);

} // namespace talvika
