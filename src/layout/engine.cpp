#include "engine.h"

#include "computed.h"
#include "form35.h"
#include "frmmain.h"
#include "frminst.h"
#include "frmkunden.h"
#include "frmpartner.h"
#include "oapp.h"
#include "ownercopy.h"
#include "dialogs.h"
#include "render.h"
#include "validator.h"

#include <QDir>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>

namespace talvika {

namespace {

constexpr double kPageGapMm = 6.0;

double pageTopMm(int page) { return (page - 1) * (kPageHeightMm + kPageGapMm); }

// Members that show no value draw themselves exactly as the painter does.
template <class Base>
class Drawn : public Base {
public:
    template <class... Args>
    Drawn(const Member& m, const Layout& l, Args&&... args) : Base(std::forward<Args>(args)...), m_member(m), m_layout(l)
    {
    }
    const Member& m_member;
    const Layout& m_layout;
    double m_mm = 1.0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintStatic(p, m_member, m_layout, QRectF(this->rect()), m_mm, captionText());
    }
    virtual QString captionText() const { return m_member.caption; }
};

class LayoutLabel : public Drawn<lbl> {
public:
    LayoutLabel(const Member& m, const Layout& l, QWidget* parent) : Drawn<lbl>(m, l, m.name, m.caption, parent)
    {
        setText(labelText(m, l));
        if (!m.urlSetting.isEmpty())
            setCursor(Qt::PointingHandCursor);  // a link label opens the address it shows
    }

protected:
    QString captionText() const override { return text(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_member.urlSetting.isEmpty() && e->button() == Qt::LeftButton && goApp)
            goApp->ShellExec(text());
        lbl::mouseReleaseEvent(e);
    }
};

class LayoutFrame : public Drawn<shp> {
public:
    LayoutFrame(const Member& m, const Layout& l, QWidget* parent) : Drawn<shp>(m, l, m.name, m.labelCaption, parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

class LayoutDrawing : public Drawn<QWidget> {
public:
    LayoutDrawing(const Member& m, const Layout& l, QWidget* parent) : Drawn<QWidget>(m, l, parent)
    {
        setObjectName(m.name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

class LayoutPicture : public Drawn<img> {
public:
    LayoutPicture(const Member& m, const Layout& l, QWidget* parent) : Drawn<img>(m, l, m.name, QString(), parent) {}
};

QHash<QString, LayoutHook>& hooks()
{
    // The built-in behaviour of layouts that compute; tests may register more.
    static QHash<QString, LayoutHook> h = {{QStringLiteral("conindividual_35"), form35::hook()}};
    return h;
}

// The picker forms of the address book.
QVariantMap openAddressPicker(PickerRole role, const QVariantMap& param, QWidget* parent)
{
    switch (role) {
    case PickerRole::Customer:
    case PickerRole::Landowner:
        return RecordForm::pick(new frmKunden(&param), parent);
    case PickerRole::GridOperator:
        return RecordForm::pick(new frmPartner(&param), parent);
    case PickerRole::Installer:
    case PickerRole::InstallerMain:
        return RecordForm::pick(new frmInst(&param), parent);
    case PickerRole::None:
        break;
    }
    return param;
}

// The computed texts, for controls bound to "=id", built from the window's session.
void registerComputedTexts(frmmain* f)
{
    if (!f)
        return;
    DataSession* s = &f->session();
    for (const QString& id : computedTextIds())
        f->setComputed(id, [s, id] { return QVariant(computedText(id, *s)); });
}

void positionOn(Cursor* c, const QVariant& key, const QString& tag)
{
    if (!c)
        return;
    if (key.toInt() == 0 || !c->seek(key.toInt(), tag))
        c->goEof();
}

QRect pixelRect(const QRectF& r, double mm) { return QRectF(r.left() * mm, r.top() * mm, r.width() * mm, r.height() * mm).toRect(); }

// Check boxes draw their box as the paper does: a full border on any frame colour and zoom.
class CheckPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QCheckBox*>(watched);
        if (event->type() != QEvent::Paint || !box || !box->text().isEmpty())
            return false;
        QPainter p(box);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(box->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(box->isEnabled() ? QColor(40, 40, 40) : QColor(96, 96, 96), 1.0));
        p.setBrush(box->isEnabled() ? QColor(Qt::white) : readOnlyBackground());
        p.drawRect(r);
        if (box->isChecked())
            paintTick(p, r);
        if (box->hasFocus()) {
            p.setPen(QPen(box->palette().color(QPalette::Highlight), 2.0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
        return true;
    }
};

// The warning border over a box whose value is wider than the box shows.
class CutMark : public QWidget {
public:
    explicit CutMark(QWidget* box) : QWidget(box)
    {
        setObjectName(QStringLiteral("cutMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(200, 60, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// A value the box cannot show whole gets the warning border and the whole value as its
// tooltip; the property "valueCut" says so.
void markCut(QLineEdit* box)
{
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins margins = box->textMargins();
    const int room = box->contentsRect().width() - 2 * frame - margins.left() - margins.right() - 4;
    const QString text = box->text();
    // No glyph is narrower than a pixel: a longer text is not measured.
    const bool cut = !text.isEmpty() && (text.size() > room || box->fontMetrics().horizontalAdvance(text) > room);
    auto* mark = box->findChild<CutMark*>(QString(), Qt::FindDirectChildrenOnly);
    // The tooltip is the value's only while no other note (such as the box's width hint) holds it.
    const QString ownTip = box->property("cutTip").toString();
    const bool tipFree = box->toolTip().isEmpty() || box->toolTip() == ownTip;
    const QString tip = cut ? text : QString();
    if (box->property("valueCut").toBool() == cut && (!cut || (mark && mark->size() == box->size())) &&
        (!tipFree || box->toolTip() == tip))
        return;
    box->setProperty("valueCut", cut);
    if (tipFree) {
        box->setToolTip(tip);
        box->setProperty("cutTip", tip);
    }
    if (cut) {
        if (!mark)
            mark = new CutMark(box);
        mark->setGeometry(box->rect());
        mark->raise();
        mark->show();
    } else if (mark) {
        mark->hide();
    }
}

} // namespace

namespace {
// Only ever hidden, never shown: showing a child before its place is set makes Qt size it
// to its contents first, for nothing (a third of the time to open a form window).
void hideWhenEmpty(QWidget* label, const QString& caption)
{
    if (caption.isEmpty())
        label->hide();
}
} // namespace

std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> LayoutView::pickerOpener = openAddressPicker;

LayoutView::LayoutView(const Layout& layout, const QString& memberName, QWidget* parent, bool deferPlacement)
    : con(memberName.isEmpty() ? layout.name : memberName, parent), m_layout(layout), m_placePending(deferPlacement)
{
    setFrameShape(QFrame::NoFrame);
    if (m_layout.noResize)
        Comment = QStringLiteral("*NORESIZE*");
    // The view scales geometry and fonts together itself; the form's font zoom leaves it alone.
    setProperty("ownZoom", true);
    build();
}

frmmain* LayoutView::host() const { return formOf(this); }

double LayoutView::pixelsPerMm() const { return logicalDpiX() / 25.4 * m_zoom / 100.0; }

QWidget* LayoutView::create(const Member& m)
{
    const QString source = m.binding;
    switch (m.kind) {
    case MemberKind::Lbl: {
        auto* w = new LayoutLabel(m, m_layout, this);
        w->ControlSource = source;
        return w;
    }
    case MemberKind::Shp:
        return new LayoutFrame(m, m_layout, this);
    case MemberKind::Shape:
    case MemberKind::Line:
        return new LayoutDrawing(m, m_layout, this);
    case MemberKind::Img:
        return new LayoutPicture(m, m_layout, this);
    case MemberKind::Txtlbl: {
        auto* w = new txtlbl(m.name, m.caption, source, this, false);
        w->Lbl1->setWordWrap(m.wordWrap);
        hideWhenEmpty(w->Lbl1, m.caption);
        return w;
    }
    case MemberKind::Txt: {
        auto* w = new txt(m.name, this);
        w->ControlSource = source;
        if (!m.fixedValue.isEmpty())
            w->setText(m.fixedValue);
        return w;
    }
    case MemberKind::Chklbl:
    case MemberKind::Chkmitstring: {
        auto* w = new chklbl(m.name, m.caption, source, this, false);
        w->Chk1->nGruppenNr = m.group;
        w->Lbl1->setWordWrap(m.wordWrap);
        hideWhenEmpty(w->Lbl1, m.caption);
        return w;
    }
    case MemberKind::Chk: {
        auto* w = new chk(m.name, m.caption, this);
        w->ControlSource = source;
        w->nGruppenNr = m.group;
        return w;
    }
    case MemberKind::Cbolbl: {
        auto* w = new cbolbl(m.name, m.caption, source, this, false);
        hideWhenEmpty(w->Lbl1, m.caption);
        w->Cbo1->setPlacedByContainer(true);
        w->Cbo1->addItems(m.values.split(QLatin1Char(',')));
        if (m.displayCount > 0)
            w->Cbo1->setMaxVisibleItems(m.displayCount);
        return w;
    }
    case MemberKind::Cbo: {
        auto* w = new cbo(m.name, this);
        w->ControlSource = source;
        w->setPlacedByContainer(true);
        w->addItems(m.values.split(QLatin1Char(',')));
        if (m.displayCount > 0)
            w->setMaxVisibleItems(m.displayCount);
        return w;
    }
    case MemberKind::Edt: {
        auto* w = new edt(m.name, this);
        w->ControlSource = source;
        w->installEventFilter(this);
        return w;
    }
    case MemberKind::Opg: {
        auto* w = new opg(m.name, m.options, this, optionsAcross(m), false);
        w->ControlSource = source;
        return w;
    }
    case MemberKind::Cmd: {
        auto* w = new cmd(m.name, m.caption, m.picture, this);
        w->setPicturePosition(m.picturePosition);
        w->setWordWrap(m.wordWrap);
        if (!m.tabStop)
            w->setFocusPolicy(Qt::ClickFocus);
        if (m.picker != PickerRole::None) {
            const PickerRole role = m.picker;
            connect(w, &QPushButton::clicked, this, [this, role] { runPicker(role); });
        }
        return w;
    }
    }
    return nullptr;
}

void LayoutView::build()
{
    QList<QWidget*> frames;
    auto* checks = new CheckPainter(this);
    for (const Member& m : std::as_const(m_layout.members)) {
        QWidget* w = create(m);
        if (!w)
            continue;
        m_members << qMakePair(&m, w);
        m_widgets.insert(m.name, w);
        if (m.isFrame())
            frames << w;
        // The inner input carries the edit status, the mask and the tab stop.
        Bound* inner = nullptr;
        if (auto* t = qobject_cast<txtlbl*>(w))
            inner = t->Txt1;
        else if (auto* c = qobject_cast<chklbl*>(w))
            inner = c->Chk1;
        else if (auto* c = qobject_cast<cbolbl*>(w))
            inner = c->Cbo1;
        else
            inner = dynamic_cast<Bound*>(w);
        if (inner && m.edStatus)
            inner->nEdStatus = *m.edStatus;
        if (inner && inner->nEdStatus <= 0)
            showAsDisplayOnly(inner->widget());
        if (auto* box = inner ? qobject_cast<QCheckBox*>(inner->widget()) : nullptr)
            box->installEventFilter(checks);
        if (inner && !m.inputMask.isEmpty())
            if (auto* box = qobject_cast<txt*>(inner->widget()))
                box->setNumberMask(m.inputMask);
        if (inner && m.isBound())
            bindSync(m, inner->widget());
        if (auto* box = inner ? qobject_cast<txt*>(inner->widget()) : nullptr)
            connect(box, &QLineEdit::textChanged, this, [box] { markCut(box); });
        if (m.kind == MemberKind::Chkmitstring && inner) {
            const QString mirror = m.mirrorField;
            connect(qobject_cast<chk*>(inner->widget()), &QCheckBox::clicked, this, [this, mirror](bool on) {
                frmmain* f = host();
                Cursor* c = f ? f->session().cursor(mirror.section(QLatin1Char('.'), 0, 0)) : nullptr;
                if (c && !c->eof())
                    c->replace(mirror.section(QLatin1Char('.'), 1), on ? QStringLiteral(".T.") : QStringLiteral(".F."));
            });
        }
    }
    connectTwins();
    for (const Member& m : std::as_const(m_layout.members))
        if (m.bindingTable() == QLatin1String("INST"))
            m_bindsInstaller = true;
    // Frames lie beneath everything, in their stored order among themselves.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        (*it)->lower();
    registerComputedTexts(host());
    if (m_placePending)
        sizeToZoom();
    else
        place();
    applyTabOrder();
    if (const LayoutHook* h = LayoutEngine::hook(m_layout.name); h && h->built)
        h->built(*this);
}

void LayoutView::bindSync(const Member& m, QWidget* w)
{
    if (auto* b = dynamic_cast<Bound*>(w))
        m_bySource[m.binding.toUpper()] << b;
}

void LayoutView::connectTwins()
{
    // Only a field shown by more than one control needs its other controls told of an edit.
    bool anyTwins = false;
    for (auto it = m_bySource.cbegin(); it != m_bySource.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        anyTwins = true;
        const QString key = it.key();
        for (Bound* b : it.value()) {
            QWidget* w = b->widget();
            if (auto* t = qobject_cast<txt*>(w))
                connect(t, &QLineEdit::editingFinished, this, [this, key, b] { syncSource(key, b); });
            else if (auto* c = qobject_cast<cbo*>(w))
                connect(c, &QComboBox::activated, this, [this, key, b] { syncSource(key, b); });
            else if (auto* o = qobject_cast<opg*>(w))
                for (MyOption* button : o->buttons())
                    connect(button, &QRadioButton::clicked, this, [this, key, b] { syncSource(key, b); });
        }
    }
    if (!anyTwins)
        return;
    // A tick may have cleared its group: every shared check box reads again.
    for (auto it = m_bySource.cbegin(); it != m_bySource.cend(); ++it)
        for (Bound* b : it.value())
            if (auto* c = qobject_cast<chk*>(b->widget()); c && (c->nGruppenNr != 0 || it.value().size() > 1)) {
                const QString key = it.key();
                connect(c, &QCheckBox::clicked, this, [this, key, b] {
                    for (auto twins = m_bySource.cbegin(); twins != m_bySource.cend(); ++twins)
                        if (twins.value().size() > 1)
                            syncSource(twins.key(), twins.key() == key ? b : nullptr);
                });
            }
}

bool LayoutView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto* e = qobject_cast<edt*>(watched)) {
            e->Valid();
            syncSource(e->ControlSource.toUpper(), e);
        }
    return con::eventFilter(watched, event);
}

void LayoutView::syncSource(const QString& source, Bound* from)
{
    const QList<Bound*> twins = m_bySource.value(source);
    if (twins.size() < 2)
        return;
    for (Bound* b : twins)
        if (b != from)
            b->Refresh();
}

void LayoutView::applyMirrors(bool)
{
    frmmain* f = host();
    if (!f)
        return;
    for (const auto& [m, w] : m_members) {
        if (m->kind != MemberKind::Chkmitstring)
            continue;
        // The text field decides what the box shows; the logical slot is only written when
        // the user changes the box.
        static_cast<chklbl*>(w)->Chk1->setChecked(mirrorTicked(bindingValue(m->mirrorField, f->session())));
    }
}

void LayoutView::followInstaller()
{
    // INST follows whichever of INDI and FM moved last; a layout shows its own record's installer.
    frmmain* f = host();
    if (!f || !m_bindsInstaller)
        return;
    DataSession& s = f->session();
    Cursor* record = s.cursor(m_layout.record.table);
    Cursor* inst = s.cursor(QStringLiteral("INST"));
    if (!record || !inst)
        return;
    const QString keyField = m_layout.record.table == QLatin1String("FM") ? QStringLiteral("IN_KNUEPF") : QStringLiteral("ID_INST");
    const int key = record->eof() ? 0 : record->value(keyField).toInt();
    const int shown = inst->eof() ? 0 : inst->value(QStringLiteral("IN_KNUEPF")).toInt();
    if (key != shown)
        positionOn(inst, key, QStringLiteral("IN_KNUEPF"));
}

void LayoutView::Refresh()
{
    followInstaller();
    refreshControls(this);
    applyMirrors(true);
    if (const LayoutHook* h = LayoutEngine::hook(m_layout.name); h && h->refreshed)
        h->refreshed(*this);
}

void LayoutView::paintEvent(QPaintEvent*)
{
    // White A4 sheets on a grey desk, as they will print.
    QPainter p(this);
    p.fillRect(rect(), QColor(160, 160, 160));
    const double mm = pixelsPerMm();
    for (int page = 1; page <= m_layout.pages; ++page)
        p.fillRect(QRectF(0, pageTopMm(page) * mm, kPageWidthMm * mm, kPageHeightMm * mm), Qt::white);
}

void LayoutView::setZoom(int percent)
{
    m_zoom = std::clamp(percent, std::min(m_leastZoom, 200), 200);
    // Until the view first gets its size only that follows the zoom; the members are placed once.
    if (m_placePending && !isVisible())
        sizeToZoom();
    else
        place();
}

void LayoutView::resizeEvent(QResizeEvent* e)
{
    con::resizeEvent(e);
    ensurePlaced();
}

void LayoutView::ensurePlaced()
{
    if (m_placePending)
        placeMembers();
}

void LayoutView::place()
{
    placeMembers();
    sizeToZoom();
    update();
}

void LayoutView::sizeToZoom()
{
    const double mm = pixelsPerMm();
    const double height = pageTopMm(m_layout.pages + 1) - kPageGapMm;
    setFixedSize(qRound(kPageWidthMm * mm), qRound(height * mm));
}

void LayoutView::placeMembers()
{
    m_placePending = false;
    const double mm = pixelsPerMm();
    const double fontScale = m_zoom / 100.0;
    // A layout uses a handful of sizes: one font each.
    QHash<QPair<int, bool>, QFont> fonts;
    for (const auto& [m, w] : m_members) {
        const double pageTop = pageTopMm(m->at.page);
        const MemberParts parts = memberParts(*m);
        QRect g = pixelRect(m->at.rect.translated(0, pageTop), mm);
        if (m->kind == MemberKind::Chk)
            g = pixelRect(parts.box.translated(0, pageTop), mm);
        if (m->kind == MemberKind::Line) {
            // A line's widget spans its two ends; at least one pixel across.
            g = g.normalized();
            g.setWidth(std::max(2, g.width() + 1));
            g.setHeight(std::max(2, g.height() + 1));
        }
        w->setGeometry(g);
        const QPair<int, bool> fontKey(qRound((m->fontSize > 0 ? m->fontSize : m_layout.fontSize) * 100), m->bold);
        auto font = fonts.constFind(fontKey);
        if (font == fonts.cend())
            font = fonts.insert(fontKey, memberFont(*m, m_layout, fontScale));
        w->setFont(*font);
        if (auto* d = dynamic_cast<Drawn<lbl>*>(w))
            d->m_mm = mm;
        else if (auto* d = dynamic_cast<Drawn<shp>*>(w))
            d->m_mm = mm;
        else if (auto* d = dynamic_cast<Drawn<QWidget>*>(w))
            d->m_mm = mm;
        else if (auto* d = dynamic_cast<Drawn<img>*>(w))
            d->m_mm = mm;
        // Corner and size round separately: a part that ends where its member ends could come out
        // a pixel wider than the member and lose its right border, so it is kept inside.
        const QPointF origin = m->at.rect.topLeft();
        const QRect within(QPoint(0, 0), g.size());
        auto inner = [&](const QRectF& r) { return pixelRect(r.translated(-origin), mm).intersected(within); };
        if (auto* t = qobject_cast<txtlbl*>(w)) {
            t->Lbl1->setGeometry(inner(parts.label));
            t->Txt1->setGeometry(inner(parts.box));
        } else if (auto* c = qobject_cast<chklbl*>(w)) {
            c->Chk1->setGeometry(inner(parts.box));
            c->Lbl1->setGeometry(inner(parts.label));
        } else if (auto* c = qobject_cast<cbolbl*>(w)) {
            c->Lbl1->setGeometry(inner(parts.label));
            c->Cbo1->setGeometry(inner(parts.box));
        } else if (auto* o = qobject_cast<opg*>(w)) {
            const QList<QRectF> rects = optionRects(*m);
            for (int i = 0; i < rects.size() && i < o->buttons().size(); ++i)
                o->buttons()[i]->setGeometry(inner(rects[i]));
        }
        if (auto* t = qobject_cast<txtlbl*>(w))
            markCut(t->Txt1);
        else if (auto* box = qobject_cast<txt*>(w))
            markCut(box);
    }
}

void LayoutView::applyTabOrder()
{
    QWidget* previous = nullptr;
    for (const Member* m : m_layout.tabSequence()) {
        QWidget* w = m_widgets.value(m->name);
        if (auto* t = qobject_cast<txtlbl*>(w))
            w = t->Txt1;
        else if (auto* c = qobject_cast<chklbl*>(w))
            w = c->Chk1;
        else if (auto* c = qobject_cast<cbolbl*>(w))
            w = c->Cbo1;
        else if (auto* o = qobject_cast<opg*>(w); o && !o->buttons().isEmpty())
            w = o->buttons().first();
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void LayoutView::runPicker(PickerRole role)
{
    frmmain* f = host();
    if (!f)
        return;
    DataSession& s = f->session();
    NetGuard net(f);
    Cursor* pj = s.cursor(QStringLiteral("PJ"));
    Cursor* kv = s.cursor(QStringLiteral("KV"));
    const auto pickInto = [&](Cursor* owner, const QString& keyField, const QString& paramKey, Cursor* related,
                              const QString& tag) {
        if (!owner || owner->eof())
            return;
        const QVariant old = owner->value(keyField);
        const QVariantMap back = pickerOpener(role, {{paramKey, old.toInt()}}, f);
        if (!back.contains(paramKey))
            return;
        const QVariant key = back.value(paramKey);
        // A cancelled picker hands the same key back: the buffered record stays untouched.
        if (key.toInt() != old.toInt() && !owner->replace(keyField, key.toInt()))
            return;
        // Also after the same key: the record may have been edited inside the picker.
        if (related)
            related->refresh();
        positionOn(related, key, tag);
    };
    switch (role) {
    case PickerRole::Customer:
        pickInto(pj, QStringLiteral("KV_KNUEPF"), QStringLiteral("RECNO"), kv, QStringLiteral("RECNO"));
        break;
    case PickerRole::GridOperator:
        pickInto(pj, QStringLiteral("KP_KNUEPF"), QStringLiteral("RECNO"), s.cursor(QStringLiteral("KP")),
                 QStringLiteral("RECNO"));
        break;
    case PickerRole::Installer:
        pickInto(s.cursor(QStringLiteral("INDI")), QStringLiteral("ID_INST"), QStringLiteral("IN_KNUEPF"),
                 s.cursor(QStringLiteral("INST")), QStringLiteral("IN_KNUEPF"));
        break;
    case PickerRole::InstallerMain:
        pickInto(s.cursor(QStringLiteral("FM")), QStringLiteral("IN_KNUEPF"), QStringLiteral("IN_KNUEPF"),
                 s.cursor(QStringLiteral("INST")), QStringLiteral("IN_KNUEPF"));
        break;
    case PickerRole::Landowner: {
        if (!pj || pj->eof())
            return;
        const QVariantMap back = pickerOpener(role, {{QStringLiteral("RECNO"), 0}}, f);
        const int key = back.value(QStringLiteral("RECNO")).toInt();
        if (key == 0 || pj->eof())
            return;
        // Read into a value of its own: KV stays on the project's customer throughout.
        if (const std::optional<QVariantMap> values = ownerFieldsFromCustomer(s, key))
            if (!pj->replaceAll(*values))
                Dialogs::warning(f, QStringLiteral("Info"), pj->lastError());
        break;
    }
    case PickerRole::None:
        return;
    }
    f->Refresh();
    Refresh();
}

namespace LayoutEngine {

LayoutView* build(const Layout& layout, QWidget* conScroll, const QString& memberName, bool deferPlacement)
{
    auto* area = qobject_cast<QScrollArea*>(conScroll);
    auto* view = new LayoutView(layout, memberName, area ? nullptr : conScroll, deferPlacement);
    if (area) {
        area->setWidget(view);
        // The view was made without its window; computed texts and bindings need it now.
        registerComputedTexts(formOf(area));
        view->Refresh();
    } else {
        view->Refresh();
    }
    return view;
}

void registerHook(const QString& layoutName, LayoutHook h) { hooks().insert(layoutName, std::move(h)); }

const LayoutHook* hook(const QString& layoutName)
{
    auto it = hooks().constFind(layoutName);
    return it == hooks().constEnd() ? nullptr : &*it;
}

} // namespace LayoutEngine

namespace {

struct Compiled {
    QHash<QString, Layout> layouts;
    QStringList errors;
};

const Compiled& compiled()
{
    static const Compiled c = [] {
        Compiled out;
        const QDir dir(QStringLiteral(":/layouts"));
        for (const QString& file : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            ParseResult r = loadLayoutFile(dir.filePath(file));
            for (const LayoutError& e : r.errors)
                out.errors << file + QStringLiteral(": ") + e.text();
            if (!r.ok())
                continue;
#ifndef NDEBUG
            for (const LayoutError& e : validateLayout(r.layout))
                out.errors << file + QStringLiteral(": ") + e.text();
#endif
            out.layouts.insert(r.layout.name, r.layout);
        }
        return out;
    }();
    return c;
}

} // namespace

QString formSettingsSection(const Layout& l) { return QStringLiteral("INDIVIDUAL_%1").arg(l.catalogue); }

QString labelText(const Member& m, const Layout& l)
{
    if (!goApp)
        return m.caption;
    if (!m.urlSetting.isEmpty()) {
        const QString url = goApp->HandleIni(QStringLiteral("LINKS"), m.urlSetting, {}, 1);
        return url.isEmpty() ? m.caption : url;
    }
    if (!m.setting.isEmpty())
        return m.caption + goApp->HandleIni(formSettingsSection(l), m.setting, {}, 1).trimmed();
    return m.caption;
}

const Layout* layoutByName(const QString& name)
{
    auto it = compiled().layouts.constFind(name);
    return it == compiled().layouts.constEnd() ? nullptr : &*it;
}

QStringList layoutNames()
{
    QStringList names = compiled().layouts.keys();
    names.sort();
    return names;
}

QStringList layoutFileErrors() { return compiled().errors; }

} // namespace talvika
