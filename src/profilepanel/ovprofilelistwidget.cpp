#include "profilepanel/ovprofilelistwidget.h"

OVProfileListWidget::OVProfileListWidget(QWidget *parent)
    : QListWidget(parent), OVRegisteredInstance<OVProfileListWidget>(this)
{
}

void OVProfileListWidget::traverseItems(QStringList &names) const
{
    for (int row = 0; row < count(); ++row)
        names.append(item(row)->data(DisplayNameRole).toString());
}
