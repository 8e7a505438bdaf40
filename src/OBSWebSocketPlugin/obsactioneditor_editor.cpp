// The action editor: which rows an OBS key shows and what a choice writes
// into its settings.
#include "OBSWebSocketPlugin/obsactioneditor.h"

#include <QVBoxLayout>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"

void OBSPropertyInspector::buildEditor()
{
    // The editor widget is a child of the panel, so the panel deletes it, and it starts hidden.
    editorWidget = new QWidget(this);
    editorWidget->hide();
}

OBSDropDownSelectButton *OBSPropertyInspector::dropDownButton(const QString &)
{
    // Returns null for every name, so callers must check before using the button.
    return nullptr;
}

void OBSPropertyInspector::updatePropertyInspectorDisplay(const QString &uuid,
                                                          const QString &context,
                                                          const QJsonObject &settings)
{
    currentActionUUID = uuid;
    currentContext = context;
    currentSettings = settings;
}

// The selection slots accept a choice and change nothing in the settings.
void OBSPropertyInspector::onSelectOBSSceneCollection(const QString &) {}
void OBSPropertyInspector::onSelectOBSScene(const QString &) {}
void OBSPropertyInspector::onSelectOBSSceneItem(const QString &) {}
void OBSPropertyInspector::onSelectOBSMixerSource(const QString &) {}
