#include "ovprofilelistwidget.h"

OVProfileListWidget *OVProfileListWidget::instance = nullptr;

OVProfileListWidget::OVProfileListWidget(QWidget *parent) : QListWidget(parent)
{
    instance = this;
}

OVProfileListWidget::~OVProfileListWidget()
{
    if (instance == this)
        instance = nullptr;
}

OVProfileListWidget *OVProfileListWidget::GetInstance()
{
    return instance;
}

void OVProfileListWidget::traverseItems(QStringList &names) const
{
    for (int row = 0; row < count(); ++row)
        names.append(item(row)->data(DisplayNameRole).toString());
}
