#include "ovsetting.h"

#include "ovprofileeditor.h"

OVSetting::OVSetting(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVSetting>(this)
{
}

void OVSetting::renameProfile(const ProfileInformation &information)
{
    if (OVProfileEditor *editor = OVProfileEditor::getInstance())
        editor->renameProfile(information);
}
