// The action editor: which rows an OBS key shows and what a choice writes
// into its settings.
#include "OBSWebSocketPlugin/obspropertyinspector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OVCommon/src/ovbuiltinactions.h"

namespace {

using namespace OVBuiltInActions;

QHBoxLayout *editorRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    return row;
}

QString textSetting(const QJsonObject &settings, const char *key)
{
    return settings.value(QLatin1String(key)).toString();
}

// Keeps the chosen settings on the key's page entry, which the rename
// handling reads; a key that is on no page has none.
void rememberChoice(QList<VisibleOBSKey> &visibleKeys, std::initializer_list<QLatin1String> uuids,
                    const QString &context, const QJsonObject &settings)
{
    for (VisibleOBSKey &key : visibleKeys) {
        if (key.context != context)
            continue;
        for (QLatin1String uuid : uuids) {
            if (key.uuid == uuid) {
                key.settings = settings;
                return;
            }
        }
    }
}

} // namespace

QLabel *OBSPropertyInspector::titledRowLabel(const QString &objectName, const char *key,
                                             const char *defaultText)
{
    QLabel *label = rowTitleLabel(editorWidget, translated(key, defaultText));
    label->setObjectName(objectName);
    return label;
}

void OBSPropertyInspector::buildEditor()
{
    editorWidget = new QWidget(this);
    editorWidget->setObjectName(QStringLiteral("editorWidget"));
    editorWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    sceneCollectionTitleLabel = titledRowLabel(QStringLiteral("sceneCollectionTitleLabel"),
                                               "SceneCollection_", "场景集合：");
    sceneCollectionNameLabel = new QLabel(editorWidget);
    sceneCollectionNameLabel->setObjectName(QStringLiteral("sceneCollectionNameLabel"));
    sceneCollectionNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sceneCollectionNameLabel->setFixedHeight(24);
    sceneCollectionNameLabel->setWordWrap(true);
    sceneCollectionButton = dropDownButton(QStringLiteral("sceneCollectionButton"));
    sceneTitleLabel = titledRowLabel(QStringLiteral("sceneTitleLabel"), "Scene_", "场景：");
    sceneButton = dropDownButton(QStringLiteral("sceneButton"));
    sourceTitleLabel = titledRowLabel(QStringLiteral("sourceTitleLabel"), "Source_", "来源：");
    sourceButton = dropDownButton(QStringLiteral("sourceButton"));
    mixerSourceButton = dropDownButton(QStringLiteral("mixerSourceButton"));

    sceneCollectionRowLayout =
        editorRow({sceneCollectionTitleLabel, sceneCollectionNameLabel, sceneCollectionButton});
    sceneRowLayout = editorRow({sceneTitleLabel, sceneButton});
    sourceRowLayout = editorRow({sourceTitleLabel, sourceButton, mixerSourceButton});
    editorLayout = new QVBoxLayout(editorWidget);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addLayout(sceneCollectionRowLayout);
    editorLayout->addLayout(sceneRowLayout);
    editorLayout->addLayout(sourceRowLayout);

    using P = OBSPropertyInspector;
    using B = OBSDropDownSelectButton;
    connect(sceneCollectionButton, &B::selectChange, this, &P::onSelectOBSSceneCollection);
    connect(sceneButton, &B::selectChange, this, &P::onSelectOBSScene);
    connect(sourceButton, &B::selectChange, this, &P::onSelectOBSSceneItem);
    connect(mixerSourceButton, &B::selectChange, this, &P::onSelectOBSMixerSource);

    // No row until a key is selected.
    const QList<QWidget *> rowWidgets{sceneCollectionTitleLabel, sceneCollectionNameLabel,
                                      sceneCollectionButton, sceneTitleLabel, sceneButton,
                                      sourceTitleLabel, sourceButton, mixerSourceButton};
    for (QWidget *widget : rowWidgets)
        widget->hide();
    editorWidget->hide();
}

OBSDropDownSelectButton *OBSPropertyInspector::dropDownButton(const QString &objectName)
{
    auto *button = new OBSDropDownSelectButton(editorWidget);
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(24);
    return button;
}

void OBSPropertyInspector::updatePropertyInspectorDisplay(const QString &uuid,
                                                          const QString &context,
                                                          const QJsonObject &settings)
{
    currentActionUUID = uuid;
    currentContext = context;
    currentSettings = settings;

    sceneCollectionTitleLabel->hide();
    sceneCollectionNameLabel->hide();
    sceneCollectionButton->hide();
    sceneTitleLabel->hide();
    sceneButton->hide();
    sourceTitleLabel->hide();
    sourceButton->hide();
    mixerSourceButton->hide();

    const bool sceneRow = uuid == kObsScene || uuid == kObsSource;
    if (sceneRow || uuid == kObsMixerAudio) {
        sceneCollectionTitleLabel->show();
        sceneCollectionNameLabel->show();
    }
    if (sceneRow) {
        sceneTitleLabel->show();
        sceneButton->setText(textSetting(settings, "scene"));
        sceneButton->show();
    }
    if (uuid == kObsSource) {
        sourceTitleLabel->show();
        sourceButton->setText(textSetting(settings, "sourceId"));
        sourceButton->show();
        // While disconnected the options stay as OBS Studio last left them.
        if (connected)
            updateSourceList(sceneButton->text());
    }
    if (uuid == kObsMixerAudio) {
        sourceTitleLabel->show();
        mixerSourceButton->setText(textSetting(settings, "mixerSourceId"));
        mixerSourceButton->show();
    }
    adjustSize();
}

// The user does not choose a collection: the key records the current one.
void OBSPropertyInspector::onSelectOBSSceneCollection(const QString &)
{
    currentSettings.insert(QStringLiteral("sceneCollection"), currentSceneCollection);
    emit sigSetSettings(currentContext, currentSettings);
}

// A new scene narrows the sources; the old source stays in the settings
// until a source of the new scene is chosen.
void OBSPropertyInspector::onSelectOBSScene(const QString &scene)
{
    sourceButton->setText(QString());
    updateSourceList(scene);
    currentSettings.insert(QStringLiteral("sceneCollection"), currentSceneCollection);
    currentSettings.insert(QStringLiteral("scene"), scene);
    emit sigSetSettings(currentContext, currentSettings);
    rememberChoice(visibleKeys, {kObsScene, kObsSource}, currentContext, currentSettings);
}

void OBSPropertyInspector::onSelectOBSSceneItem(const QString &source)
{
    currentSettings.insert(QStringLiteral("sceneCollection"), currentSceneCollection);
    currentSettings.insert(QStringLiteral("scene"), sceneButton->text());
    currentSettings.insert(QStringLiteral("sourceId"), source);
    emit sigSetSettings(currentContext, currentSettings);
    rememberChoice(visibleKeys, {kObsSource}, currentContext, currentSettings);
}

void OBSPropertyInspector::onSelectOBSMixerSource(const QString &input)
{
    currentSettings.insert(QStringLiteral("sceneCollection"), currentSceneCollection);
    currentSettings.insert(QStringLiteral("mixerSourceId"), input);
    emit sigSetSettings(currentContext, currentSettings);
    rememberChoice(visibleKeys, {kObsMixerAudio}, currentContext, currentSettings);
}
