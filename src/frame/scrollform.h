#pragma once
// scrollform: an empty window without a title bar whose contents scroll vertically; it holds
// a picture Image1 and a text box Text1 and has no behaviour of its own.

#include <QScrollArea>

namespace talvika {

class img;
class txt;

class scrollform : public QScrollArea {
    Q_OBJECT
public:
    explicit scrollform(QWidget* parent = nullptr);
    img* Image1;
    txt* Text1;
};

} // namespace talvika
