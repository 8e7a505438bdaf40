#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"

#include <QMenu>
#include <QMouseEvent>

OBSDropDownSelectButton::OBSDropDownSelectButton(QWidget *parent) : QPushButton(parent)
{
    menu = new QMenu(nullptr);
}

OBSDropDownSelectButton::~OBSDropDownSelectButton()
{
    menu->clear();
    delete menu;
}

void OBSDropDownSelectButton::insertOBSOperation(const QString &option)
{
    operations.append(option);
}

void OBSDropDownSelectButton::insertOBSOperation(const QList<QString> &options)
{
    operations.append(options);
}

void OBSDropDownSelectButton::removeOBSOperation(const QString &) {}

void OBSDropDownSelectButton::clearOBSOperation()
{
    operations.clear();
}

void OBSDropDownSelectButton::refreshMenuBar() {}

void OBSDropDownSelectButton::mousePressEvent(QMouseEvent *) {}

void OBSDropDownSelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
}
