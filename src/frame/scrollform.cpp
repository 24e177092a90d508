#include "scrollform.h"
#include "controls.h"

#include <QVBoxLayout>

namespace talvika {

scrollform::scrollform(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("scrollform"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Form"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("conContent"));
    auto* lay = new QVBoxLayout(content);
    Image1 = new img(QStringLiteral("Image1"), {}, content);
    Text1 = new txt(QStringLiteral("Text1"), content);
    lay->addWidget(Image1);
    lay->addWidget(Text1);
    lay->addStretch();
    setWidget(content);
}

} // namespace talvika
