#pragma once
// The form windows: one modal frmmain per layout, on the opener's session and current
// records, with the header (catalogue text, helmet picture, white to light green), the
// scroll container conScroll (vertical scrolling only) and the layout inside it.
// Rule for callers: position the edited record before open(); the window selects the
// opener's table again when it closes.

#include "engine.h"
#include "frmmain.h"

class QScrollArea;

namespace talvika {

// One row of the operator-form catalogue and its window: the list text (operator and
// title, also the window's header), the Stand (" MM.YYYY"), the stored form Name (its
// position key, shared by some windows), the layout member's name, the layout and
// whether the layout keeps its size. The one table of the catalogue's lists, its
// windows and its reports "INDIVIDUAL_<n>".
struct FormWindowInfo {
    int number = 0;
    QString text;
    QString stand;
    QString formName;
    QString memberName;
    QString layoutName;
    bool noResize = false;
};
// The window of catalogue number n (1 to 37); nullptr for any other number.
const FormWindowInfo* formWindowInfo(int n);
// Whether catalogue form n has a layout yet (it can be chosen before that).
bool formAvailable(int n);
// The notice for a catalogue form whose layout is not built yet.
QString formNotAvailableText();

// The windows of the project's standard sheets, on FM records: the older registration sheet
// (fmType 1, form frmProjekteAnmeldung) and data sheet n (fmType 10+n, form
// frmProjekteDatenblatt<n>). nullptr while the sheet's layout file is not built.
const Layout* layoutForFmType(int fmType);
const FormWindowInfo* sheetWindowInfo(int fmType);

class FormWindow : public frmmain {
    Q_OBJECT
public:
    // The header caption at design, replaced by the opener's text.
    static constexpr const char* kDesignCaption = "Individuelles Formular";

    FormWindow(const FormWindowInfo& info, DataSession* shared, const QString& caption, QWidget* parent = nullptr);

    QScrollArea* conScroll;
    LayoutView* layoutView = nullptr;  // nullptr while the window's layout is not built yet
    const FormWindowInfo& info() const { return m_info; }

    // The smallest zoom a scaled window fits its layout to: below it text gets hard to read.
    static constexpr int kLeastZoom = 85;

    void Refresh() override;
    QSize sizeHint() const override;
    // Opens window n modally on the session; false (with a German notice) when its layout is not built yet.
    static bool open(int n, DataSession* session, const QString& caption, QWidget* parent = nullptr);
    // Opens the sheet window of an FM record type modally on the session's current FM record.
    static bool openSheet(int fmType, DataSession* session, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitWidth();
    int designedWidth() const;  // the layout's width at 100 %
    int scrollChrome() const;   // what conScroll adds to its layout's width
    void settleWidth();
    FormWindowInfo m_info;
    bool m_fitting = false;
};

} // namespace talvika
