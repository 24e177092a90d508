#pragma once
// The layout engine: builds one layout's members as the frame's control classes inside a
// window's scroll container, bound to the window's data session and current records.
// Rule for callers: the scroll container must live inside a frmmain whose session holds
// the layout's tables (INDI or FM, PJ, KV, KP, INST) at their current records; the
// window's Refresh() (or LayoutView::Refresh()) re-reads every binding.
//
//   const Layout* l = layoutByName("conindividual_2");
//   LayoutView* v = LayoutEngine::build(*l, conScroll);   // conScroll inside the frmmain
//   form->Refresh();

#include "controls.h"
#include "layout.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QScrollArea;

namespace talvika {

class DataSession;
class LayoutView;

// Behaviour beyond the member kinds, registered for one layout by its name.
struct LayoutHook {
    std::function<void(LayoutView&)> built;      // once the widgets exist
    std::function<void(LayoutView&)> refreshed;  // after every Refresh()
    // Texts the painter prints that no field holds, by member name.
    std::function<QHash<QString, QString>(const Layout&, const DataSession&)> printValues;
};

// The layout container (a con without border). Frames and shapes are siblings beneath
// the inputs, never their parents, so check-box groups work per layout.
class LayoutView : public con {
    Q_OBJECT
public:
    // deferPlacement: the members are placed when the view first gets its size (shown or
    // grabbed), at whatever zoom the window has fitted by then, instead of at once.
    LayoutView(const Layout& layout, const QString& memberName, QWidget* parent, bool deferPlacement = false);

    const Layout& layout() const { return m_layout; }
    // The widget of a member by its name.
    QWidget* control(const QString& name) const { return m_widgets.value(name); }
    // Re-reads every binding, the mirrored boxes, enabled states; then the layout's hook.
    void Refresh();
    // Zoom in percent; the geometry and the fonts scale together.
    Q_INVOKABLE void setZoom(int percent);
    int zoom() const { return m_zoom; }
    // The smallest zoom setZoom() goes to (50 unless the window asks for more).
    void setLeastZoom(int percent) { m_leastZoom = percent; }
    // Whether the members still wait for their first placement, and that placement now.
    bool placementPending() const { return m_placePending; }
    void ensurePlaced();
    double pixelsPerMm() const;

    // Opens a picker form with the parameter object and returns what it hands back;
    // replaceable so the program's pickers can be wired in (the default opens the
    // address book's forms).
    static std::function<QVariantMap(PickerRole, const QVariantMap&, QWidget*)> pickerOpener;
    // Runs a picker button's work, as a click on it does.
    void runPicker(PickerRole role);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void place();
    void placeMembers();
    void sizeToZoom();
    QWidget* create(const Member& m);
    void bindSync(const Member& m, QWidget* w);
    void connectTwins();
    void syncSource(const QString& source, Bound* from);
    void applyMirrors(bool fromText);
    void applyTabOrder();
    void followInstaller();
    frmmain* host() const;

    Layout m_layout;
    QList<QPair<const Member*, QWidget*>> m_members;
    QHash<QString, QWidget*> m_widgets;
    QHash<QString, QList<Bound*>> m_bySource;  // upper-case source -> its controls
    int m_zoom = 100;
    int m_leastZoom = 50;
    bool m_bindsInstaller = false;
    bool m_placePending = false;
};

namespace LayoutEngine {
// Builds the layout inside conScroll (a QScrollArea gets it as its widget; any other
// widget becomes its parent). memberName names the container (default: the layout's name).
LayoutView* build(const Layout& layout, QWidget* conScroll, const QString& memberName = {}, bool deferPlacement = false);
void registerHook(const QString& layoutName, LayoutHook hook);
const LayoutHook* hook(const QString& layoutName);
} // namespace LayoutEngine

// The text a fixed label shows on screen and paper alike: a link label the address its setting
// in "LINKS" holds (its caption while none is set); a label with "setting" its caption followed by
// that key's value in the form's own INI section (formSettingsSection), which an office fills in once.
QString labelText(const Member& m, const Layout& l);
QString formSettingsSection(const Layout& l);

// The layouts compiled into the program, by name ("conindividual_2"); nullptr when unknown.
// The first call reads and checks every file.
const Layout* layoutByName(const QString& name);
QStringList layoutNames();
// Errors of the compiled-in files (parse and validation), empty when all are sound.
QStringList layoutFileErrors();

} // namespace talvika
