#include "formwindow.h"

#include "dialogs.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace talvika {

namespace {

constexpr int kHeaderGreen = 202 + (255 << 8) + (202 << 16);  // RGB(202,255,202)

QList<FormWindowInfo> makeWindows()
{
    QList<FormWindowInfo> out;
    for (int n = 1; n <= 37; ++n) {
        FormWindowInfo w;
        w.number = n;
        w.layoutName = QStringLiteral("conindividual_%1").arg(n);
        w.formName = QStringLiteral("frmIndividual_%1").arg(n);
        w.memberName = QStringLiteral("Conindividual_%11").arg(n);
        if (n == 7)
            w.formName = QStringLiteral("frmIndividual_3");
        else if (n >= 17 && n <= 25)
            w.formName = QStringLiteral("frmIndividual_13");
        else if ((n >= 30 && n <= 34) || n == 36 || n == 37)
            w.formName = QStringLiteral("frmIndividual_29");
        if (n == 1 || n == 2)
            w.memberName = QStringLiteral("Conindividual_id11");
        else if (n == 15 || n == 35)
            w.memberName = QStringLiteral("Conindividual_%1").arg(n);
        w.noResize = n <= 3;
        out << w;
    }
    return out;
}

} // namespace

const FormWindowInfo* formWindowInfo(int n)
{
    static const QList<FormWindowInfo> windows = makeWindows();
    return n >= 1 && n <= windows.size() ? &windows[n - 1] : nullptr;
}

FormWindow::FormWindow(const FormWindowInfo& info, DataSession* shared, const QString& caption, QWidget* parent)
    : frmmain(info.formName, shared, parent), m_info(info)
{
    setHeader(QString::fromLatin1(kDesignCaption), QStringLiteral("helmgelb50.jpg"), kHeaderGreen);
    if (!caption.isEmpty())
        lblHeader->setText(caption);
    setCaption(lblHeader->text());
    conScroll = new QScrollArea(body());
    conScroll->setObjectName(QStringLiteral("conScroll"));
    conScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    conScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bodyLayout()->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addWidget(conScroll);
    if (const Layout* l = layoutByName(info.layoutName)) {
        layoutView = LayoutEngine::build(*l, conScroll, info.memberName);
        if (info.noResize) {
            // The layout keeps its designed size: the window never gets narrower than it.
            const int w = layoutView->width() + conScroll->verticalScrollBar()->sizeHint().width() + 2 * conScroll->frameWidth();
            conScroll->setMinimumWidth(w);
        }
    }
}

void FormWindow::Refresh()
{
    frmmain::Refresh();
    if (layoutView)
        layoutView->Refresh();
}

void FormWindow::fitWidth()
{
    if (!layoutView || m_info.noResize)
        return;
    // Scaled windows fit the layout to the width; only a vertical bar is ever needed.
    const int available = conScroll->viewport()->width();
    const double full = layoutView->width() * 100.0 / layoutView->zoom();
    const int percent = static_cast<int>(available * 100.0 / full);
    if (percent != layoutView->zoom())
        layoutView->setZoom(percent);
}

void FormWindow::resizeEvent(QResizeEvent* e)
{
    frmmain::resizeEvent(e);
    fitWidth();
}

bool FormWindow::open(int n, DataSession* session, const QString& caption, QWidget* parent)
{
    const FormWindowInfo* info = formWindowInfo(n);
    if (!info || !layoutByName(info->layoutName)) {
        Dialogs::info(parent, QStringLiteral("Info"), QStringLiteral("Dieses Formular ist noch nicht verfügbar."));
        return false;
    }
    const QString selected = session->selectedAlias();
    auto* w = new FormWindow(*info, session, caption, nullptr);
    w->exec(parent);
    delete w;
    session->select(selected);
    return true;
}

} // namespace talvika
