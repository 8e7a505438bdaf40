#include "ovsetting.h"

#include "ovprofileeditor.h"

OVSetting *OVSetting::instance = nullptr;

OVSetting::OVSetting(QWidget *parent) : QWidget(parent)
{
    instance = this;
}

OVSetting::~OVSetting()
{
    if (instance == this)
        instance = nullptr;
}

OVSetting *OVSetting::GetInstance()
{
    return instance;
}

void OVSetting::renameProfile(const ProfileInformation &information)
{
    if (OVProfileEditor *editor = OVProfileEditor::getInstance())
        editor->renameProfile(information);
}
