#pragma once
// splitter: a solid bar that moves the boundary between the controls beside it. Dragging a
// vertical bar widens the controls that end at it and shifts (and narrows) those right of it;
// other bars in the list are shifted, never resized. The neighbours are placed by geometry,
// so they must not sit in a layout. Code moves a bar with its neighbours by setting
// mousedownat to a value other than 0, calling Move and setting mousedownat back to 0.

#include <QFrame>
#include <QString>

namespace talvika {

class splitter : public QFrame {
    Q_OBJECT
public:
    explicit splitter(const QString& name, QWidget* parent = nullptr);

    // The Tag text that keeps a control out of a move in progress.
    static constexpr const char* kMarker = "DoN't_MoVe_SpLiT";

    bool vertical = false;     // true: dragged left and right; false: up and down
    int mousedownat = 0;       // coordinate of the last press or drag step; 0 = not dragging
    int minimumsize = 40;      // lowest allowed position of the bar
    int maximumsize = 40;      // highest allowed top of a horizontal bar
    QString ccontrollist;      // comma-separated names of the neighbours, relative to the parent

    // Sets the pointer for the bar's direction; called by the constructor and after vertical changes.
    void Init();
    void Move(int nLeft, int nTop, int nWidth, int nHeight);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    int coordinate(const QMouseEvent* e) const;
    QWidget* control(const QString& path) const;
};

} // namespace talvika
