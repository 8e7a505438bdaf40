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

// Lays the widgets out left to right with no margins; the returned layout has no parent until
// buildEditor adds it to m_editorLayout.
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
    // A missing key or a value that is not a string gives an empty QString, so the matching button
    // shows no text.
    return settings.value(QLatin1String(key)).toString();
}

// Keeps the chosen settings on the key's page entry, which the rename
// handling reads; a key that is on no page has none.
void rememberChoice(QList<VisibleOBSKey> &visibleKeys, std::initializer_list<QLatin1String> uuids,
                    const QString &context, const QJsonObject &settings)
{
    // Only the first entry whose context matches and whose uuid is in `uuids` gets the whole
    // settings object replaced. For example, a scene chosen on a Source key updates that key's
    // entry, while an entry with the same context but another uuid is skipped.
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
    // The label is parented to m_editorWidget, so this must only be called after buildEditor has
    // created that widget.
    QLabel *label = rowTitleLabel(m_editorWidget, translated(key, defaultText));
    label->setObjectName(objectName);
    return label;
}

void OBSPropertyInspector::buildEditor()
{
    // Must come first: titledRowLabel and dropDownButton parent their widgets to m_editorWidget.
    m_editorWidget = new QWidget(this);
    m_editorWidget->setObjectName(QStringLiteral("editorWidget"));
    m_editorWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_sceneCollectionTitleLabel = titledRowLabel(QStringLiteral("sceneCollectionTitleLabel"),
                                               "SceneCollection_", "场景集合：");
    m_sceneCollectionNameLabel = new QLabel(m_editorWidget);
    m_sceneCollectionNameLabel->setObjectName(QStringLiteral("sceneCollectionNameLabel"));
    m_sceneCollectionNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sceneCollectionNameLabel->setFixedHeight(24);
    m_sceneCollectionNameLabel->setWordWrap(true);
    m_sceneCollectionButton = dropDownButton(QStringLiteral("sceneCollectionButton"));
    m_sceneTitleLabel = titledRowLabel(QStringLiteral("sceneTitleLabel"), "Scene_", "场景：");
    m_sceneButton = dropDownButton(QStringLiteral("sceneButton"));
    m_sourceTitleLabel = titledRowLabel(QStringLiteral("sourceTitleLabel"), "Source_", "来源：");
    m_sourceButton = dropDownButton(QStringLiteral("sourceButton"));
    m_mixerSourceButton = dropDownButton(QStringLiteral("mixerSourceButton"));

    // The source row holds both the source button and the mixer button.
    // updatePropertyInspectorDisplay shows at most one of them for any key.
    m_sceneCollectionRowLayout =
        editorRow({m_sceneCollectionTitleLabel, m_sceneCollectionNameLabel, m_sceneCollectionButton});
    m_sceneRowLayout = editorRow({m_sceneTitleLabel, m_sceneButton});
    m_sourceRowLayout = editorRow({m_sourceTitleLabel, m_sourceButton, m_mixerSourceButton});
    // Passing m_editorWidget installs this layout on it; each addLayout below then takes ownership
    // of a row layout.
    m_editorLayout = new QVBoxLayout(m_editorWidget);
    m_editorLayout->setContentsMargins(0, 0, 0, 0);
    m_editorLayout->addLayout(m_sceneCollectionRowLayout);
    m_editorLayout->addLayout(m_sceneRowLayout);
    m_editorLayout->addLayout(m_sourceRowLayout);

    using P = OBSPropertyInspector;
    using B = OBSDropDownSelectButton;
    // Each button's chosen text goes to the matching onSelect slot, which writes it into
    // m_currentSettings and emits sigSetSettings.
    connect(m_sceneCollectionButton, &B::selectChange, this, &P::onSelectOBSSceneCollection);
    connect(m_sceneButton, &B::selectChange, this, &P::onSelectOBSScene);
    connect(m_sourceButton, &B::selectChange, this, &P::onSelectOBSSceneItem);
    connect(m_mixerSourceButton, &B::selectChange, this, &P::onSelectOBSMixerSource);

    // No row until a key is selected.
    const QList<QWidget *> rowWidgets{m_sceneCollectionTitleLabel, m_sceneCollectionNameLabel,
                                      m_sceneCollectionButton, m_sceneTitleLabel, m_sceneButton,
                                      m_sourceTitleLabel, m_sourceButton, m_mixerSourceButton};
    for (QWidget *widget : rowWidgets)
        widget->hide();
    m_editorWidget->hide();
}

OBSDropDownSelectButton *OBSPropertyInspector::dropDownButton(const QString &objectName)
{
    // Buttons stretch across the row but keep the same 24-pixel height as the title labels.
    auto *button = new OBSDropDownSelectButton(m_editorWidget);
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(24);
    return button;
}

void OBSPropertyInspector::updatePropertyInspectorDisplay(const QString &uuid,
                                                          const QString &context,
                                                          const QJsonObject &settings)
{
    // The selection slots later edit m_currentSettings and emit it under m_currentContext, so
    // these three must describe the same key.
    m_currentActionUUID = uuid;
    m_currentContext = context;
    m_currentSettings = settings;

    // Every row widget is hidden first, so switching from a Source key to a Mixer key leaves no
    // row from the earlier key showing.
    m_sceneCollectionTitleLabel->hide();
    m_sceneCollectionNameLabel->hide();
    m_sceneCollectionButton->hide();
    m_sceneTitleLabel->hide();
    m_sceneButton->hide();
    m_sourceTitleLabel->hide();
    m_sourceButton->hide();
    m_mixerSourceButton->hide();

    // kObsScene shows the collection row and the scene row. kObsSource adds the source button.
    // kObsMixerAudio shows the collection row and the mixer button in the source row. Any other
    // uuid leaves every row hidden.
    const bool sceneRow = uuid == kObsScene || uuid == kObsSource;
    if (sceneRow || uuid == kObsMixerAudio) {
        m_sceneCollectionTitleLabel->show();
        m_sceneCollectionNameLabel->show();
    }
    if (sceneRow) {
        m_sceneTitleLabel->show();
        m_sceneButton->setText(textSetting(settings, "scene"));
        m_sceneButton->show();
    }
    if (uuid == kObsSource) {
        m_sourceTitleLabel->show();
        m_sourceButton->setText(textSetting(settings, "sourceId"));
        m_sourceButton->show();
        // While disconnected the options stay as OBS Studio last left them.
        if (m_connected)
            updateSourceList(m_sceneButton->text());
    }
    if (uuid == kObsMixerAudio) {
        m_sourceTitleLabel->show();
        m_mixerSourceButton->setText(textSetting(settings, "mixerSourceId"));
        m_mixerSourceButton->show();
    }
    // Shrinks or grows the panel to fit the rows now shown.
    adjustSize();
}

// The user does not choose a collection: the key records the current one.
void OBSPropertyInspector::onSelectOBSSceneCollection(const QString &)
{
    // The chosen text is ignored; the collection OBS Studio last reported is written instead.
    m_currentSettings.insert(QStringLiteral("sceneCollection"), m_currentSceneCollection);
    emit sigSetSettings(m_currentContext, m_currentSettings);
}

// A new scene narrows the sources; the old source stays in the settings
// until a source of the new scene is chosen.
void OBSPropertyInspector::onSelectOBSScene(const QString &scene)
{
    // Clearing the text keeps the old source from looking valid for the new scene;
    // updateSourceList then refills the options for `scene`.
    m_sourceButton->setText(QString());
    updateSourceList(scene);
    m_currentSettings.insert(QStringLiteral("sceneCollection"), m_currentSceneCollection);
    m_currentSettings.insert(QStringLiteral("scene"), scene);
    emit sigSetSettings(m_currentContext, m_currentSettings);
    // Both uuids are listed because the scene row appears for Scene keys and for Source keys
    // alike.
    rememberChoice(m_visibleKeys, {kObsScene, kObsSource}, m_currentContext, m_currentSettings);
}

void OBSPropertyInspector::onSelectOBSSceneItem(const QString &source)
{
    m_currentSettings.insert(QStringLiteral("sceneCollection"), m_currentSceneCollection);
    // The scene is read from the button text, which is either the scene loaded from the key's
    // settings or the last one chosen.
    m_currentSettings.insert(QStringLiteral("scene"), m_sceneButton->text());
    m_currentSettings.insert(QStringLiteral("sourceId"), source);
    emit sigSetSettings(m_currentContext, m_currentSettings);
    rememberChoice(m_visibleKeys, {kObsSource}, m_currentContext, m_currentSettings);
}

void OBSPropertyInspector::onSelectOBSMixerSource(const QString &input)
{
    m_currentSettings.insert(QStringLiteral("sceneCollection"), m_currentSceneCollection);
    // Only the collection and the input are written; any scene or source already in the settings
    // is kept as it is.
    m_currentSettings.insert(QStringLiteral("mixerSourceId"), input);
    emit sigSetSettings(m_currentContext, m_currentSettings);
    // Only the page entry of a Mixer key with the current context is updated.
    rememberChoice(m_visibleKeys, {kObsMixerAudio}, m_currentContext, m_currentSettings);
}
