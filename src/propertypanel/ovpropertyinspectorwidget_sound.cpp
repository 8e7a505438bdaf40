// The soundboard panel: audio file, play type, volume and output of a
// play-audio key. Each change first lets the key's playback follow it.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextEdit>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "actioneditors/audiooutputdeviceselectbutton.h"
#include "actioneditors/audioplaytypeselectbutton.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "propertypanel/ovdroptextedit.h"
#include "widgets/ovactionlibrarystyle.h"

namespace {

// Shown to the user in the path box tooltip; it names the same nine formats that kAudioFilter
// globs, so a format added to one list belongs in the other too.
const char *const kAudioSuffixes = "mp3, wav, mp4, m4a, m4b, m4p, mov, aiff, flac";
// Appended to the translated "Audio" word to make a QFileDialog name filter, so the leading space
// and the parentheses around the space-separated globs are part of the filter syntax.
const char *const kAudioFilter = " ( *.mp3 *.wav *.mp4 *.m4a *.m4b *.m4p *.mov *.aiff *.flac )";


} // namespace

// Adds four labelled rows to the panel: path box with picker button, play type, volume and output
// device. The panel keeps no key of its own; every slot wired here asks shownKey() when its signal
// arrives, so a change always goes to the key shown at that moment.
void OVPropertyInspectorWidget::buildSoundboardPanel()
{
    m_soundboardWidget = newPanel(QStringLiteral("soundboardPanel"));

    QHBoxLayout *fileRow = addFieldRow(m_soundboardWidget, LanguageUtilities::translated("File_", "文件："));
    m_audioPathBox = new OVDropTextEdit(m_soundboardWidget);
    m_audioPathBox->setObjectName(QStringLiteral("audioPathBox"));
    // A fixed 24-pixel height with no vertical scrollbar makes this multi-line text edit act as a
    // one-line field, and refusing rich text keeps pasted paths plain for toPlainText().
    m_audioPathBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_audioPathBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_audioPathBox->setFixedHeight(24);
    m_audioPathBox->setAcceptRichText(false);
    m_audioPathBox->setToolTip(LanguageUtilities::translated("SupportedFileFormats_", "支持的文件格式：")
                               + QLatin1String(kAudioSuffixes));
    auto *fileButton = new QPushButton(m_soundboardWidget);
    fileButton->setObjectName(QStringLiteral("audioFileSelectButton"));
    fileButton->setFixedSize(24, 24);
    fileButton->setToolTip(LanguageUtilities::translated("SelectAudioFile", "选择音频文件"));
    fileRow->addWidget(m_audioPathBox, 1);
    fileRow->addWidget(fileButton);
    // textChanged fires for setPlainText() as well as for typing, which is why loading blocks the
    // box's signals while selectAudioFile relies on them.
    connect(m_audioPathBox, &QTextEdit::textChanged, this,
            &OVPropertyInspectorWidget::filePathChanged);
    connect(fileButton, &QPushButton::clicked, this, &OVPropertyInspectorWidget::selectAudioFile);

    m_audioPlayTypeButton = new AudioPlayTypeSelectButton(m_soundboardWidget);
    m_audioPlayTypeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_audioPlayTypeButton->setFixedHeight(24);
    addFieldRow(m_soundboardWidget, LanguageUtilities::translated("Operation_", "操作："))
        ->addWidget(m_audioPlayTypeButton, 1);
    connect(m_audioPlayTypeButton, &AudioPlayTypeSelectButton::audioPlayTypeChanged, this,
            &OVPropertyInspectorWidget::audioPlayTypeChanged);

    m_volumeSlider = new QSlider(Qt::Horizontal, m_soundboardWidget);
    m_volumeSlider->setFixedHeight(24);
    // The maximum doubles as the divisor in volumeChanged, so a slider value of 70 plays at 0.7.
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setSingleStep(10);
    m_volumeSlider->setStyleSheet(readStyleSheet(QStringLiteral(":/qss/QSlider.qss")));
    addFieldRow(m_soundboardWidget, LanguageUtilities::translated("Volume_", "音量："))
        ->addWidget(m_volumeSlider, 1);
    connect(m_volumeSlider, &QSlider::valueChanged, this, &OVPropertyInspectorWidget::volumeChanged);

    m_audioOutputButton = new AudioOutputDeviceSelectButton(m_soundboardWidget);
    addFieldRow(m_soundboardWidget, LanguageUtilities::translated("Output_", "输出："))
        ->addWidget(m_audioOutputButton, 1);
    connect(m_audioOutputButton, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged, this,
            &OVPropertyInspectorWidget::audioOutputDeviceChanged);
}

// Setting the slider reports a changed value, so a playing sound follows
// the stored volume. The output button's report of falling back on the
// default output is no edit: an unplugged output may come back, and a key
// without one keeps following the system's default.
void OVPropertyInspectorWidget::loadSoundboardPanel(OVActionCanvasLabel *key)
{
    const OVBuiltInActionSettings settings = key->builtInSettings();
    {
        // Blocked so that filling the box for a newly shown key is not taken as a path edit that
        // stops playback and writes the setting again.
        const QSignalBlocker blocker(m_audioPathBox);
        m_audioPathBox->setPlainText(settings.getSoundboardActionFileUrl());
    }
    // A type the button lacks shows none rather than the last key's.
    const int type = settings.getSoundboardActionType();
    m_audioPlayTypeButton->setCurrentIndex(type);
    // Reading the index back after setting it is how a value the button rejected is detected.
    if (m_audioPlayTypeButton->currentIndex() != type)
        m_audioPlayTypeButton->setCurrentText(QString());
    // volumeChanged stores only a value that differs from the key's, so loading a stored 40 sends
    // 0.4 to playback and writes nothing.
    m_volumeSlider->setValue(settings.getSoundboardActionVolume());
    {
        const QSignalBlocker blocker(m_audioOutputButton);
        m_audioOutputButton->setCurrentDevice(settings.getSoundboardActionOutputType());
    }
    m_soundboardWidget->show();
}

// An empty result from the dialog lambda, from Cancel or from no selection, ends in the early
// return below; the key is looked up only after the dialog closes.
void OVPropertyInspectorWidget::selectAudioFile()
{
    const QString path = choosePath(false, [] {
        QFileDialog dialog(nullptr, LanguageUtilities::translated("SelectAudioFile", "选择音频文件"),
                           Utilities::getSelectAudioFilePath());
        dialog.setNameFilter(LanguageUtilities::translated("Audio", "音频") + QLatin1String(kAudioFilter));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setViewMode(QFileDialog::Detail);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    });
    OVActionCanvasLabel *key = shownKey();
    if (path.isEmpty() || !key)
        return;
    // Playback stops before the file information is replaced, so the old file does not keep
    // playing under the new one.
    emit key->sigStopAudioPlay(key->getActionID());
    const FileInformation info = OVActionCanvasLabel::getFileInformation(path);
    key->setFileInformation(info);
    // The folder, not the file, is saved, and it is where the dialog starts next time.
    Utilities::saveSelectAudioFilePath(QFileInfo(path).absolutePath());
    m_titleEdit->setPlainText(info.baseName);
    // Set last: this raises the box's textChanged, so the chosen path then takes the same route as
    // a typed one.
    m_audioPathBox->setPlainText(path);
}

// The path box's change, by typing, a drop or a chosen file.
void OVPropertyInspectorWidget::soundPathChanged(OVActionCanvasLabel *key)
{
    const QString path = m_audioPathBox->toPlainText();
    // An unchanged path, from a reload or a repeated signal, neither stops playback nor rewrites
    // the same setting.
    if (path == key->getSoundboardActionFileUrl())
        return;
    emit key->sigStopAudioPlay(key->getActionID());
    const FileInformation info = OVActionCanvasLabel::getFileInformation(path);
    key->setFileInformation(info);
    Utilities::saveOpenFilePath(info.path);
    // Setting the title box raises titleChanged, which copies the base name onto the key when its
    // user title is enabled and the text differs.
    m_titleEdit->setPlainText(info.baseName);
    writeSetting(key, QStringLiteral("path"), path);
}

// Stops the key's sound even when the type stays.
void OVPropertyInspectorWidget::audioPlayTypeChanged(int type)
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    emit key->sigStopAudioPlay(key->getActionID());
    // Stored type 2 and a signal with 2 still stops the sound but writes nothing.
    if (type != key->getSoundboardActionType())
        writeSetting(key, QStringLiteral("actionType"), type);
}

// A playing sound follows every step; only a new value is stored.
void OVPropertyInspectorWidget::volumeChanged(int value)
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    // Sent before the comparison, so dragging through 30, 40, 50 adjusts playback at each step;
    // with the 0 to 100 range, 35 becomes 0.35.
    emit key->sigAdjustAudioPlayVolume(key, key->getActionID(),
                                       double(value) / m_volumeSlider->maximum());
    if (value != key->getSoundboardActionVolume())
        writeSetting(key, QStringLiteral("volume"), value);
}

void OVPropertyInspectorWidget::audioOutputDeviceChanged(const QAudioDevice &device)
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    emit key->sigStopAudioPlay(key->getActionID());
    // The output is stored and compared by the device's description string, not by the device
    // object.
    if (device.description() != key->getSoundboardActionOutputType())
        writeSetting(key, QStringLiteral("outputType"), device.description());
}
