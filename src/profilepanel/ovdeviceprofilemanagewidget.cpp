#include "ovdeviceprofilemanagewidget.h"

OVDeviceProfileManageWidget *OVDeviceProfileManageWidget::instance = nullptr;

OVDeviceProfileManageWidget::OVDeviceProfileManageWidget(QWidget *parent) : QWidget(parent)
{
    instance = this;
}

OVDeviceProfileManageWidget::~OVDeviceProfileManageWidget()
{
    if (instance == this)
        instance = nullptr;
}

OVDeviceProfileManageWidget *OVDeviceProfileManageWidget::GetInstance()
{
    return instance;
}
