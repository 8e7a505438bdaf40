// Settings of the built-in actions, the page index, the viewer count, file
// information and the removal of an action's custom images.
#include "keyslot/ovactioncanvaslabel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "keyslot/ovstateimagepath.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "widgets/widgetutilities.h"

bool OVActionCanvasLabel::getWebActionIsOpenInBrowser() const
{
    return getSettings().value("openInBrowser").toBool(true);
}

QString OVActionCanvasLabel::getWebActionUrl() const
{
    return getSettings().value("path").toString();
}

QString OVActionCanvasLabel::getOpenActionUrl() const
{
    return getSettings().value("path").toString();
}

QString OVActionCanvasLabel::getTextActionText() const
{
    return getSettings().value("pastedText").toString();
}

bool OVActionCanvasLabel::getTextActionIsSendingEnter() const
{
    return getSettings().value("isSendingEnter").toBool(false);
}

bool OVActionCanvasLabel::getTextActionUseCopyAndPaste() const
{
    return getSettings().value("useCopyAndPaste").toBool(false);
}

int OVActionCanvasLabel::getMouseEventActionEventIndex() const
{
    return getSettings().value("mouseEventIndex").toInt(-1);
}

int OVActionCanvasLabel::getMouseEventActionButtonIndex() const
{
    return getSettings().value("mouseButtonIndex").toInt(-1);
}

int OVActionCanvasLabel::getMouseEventActionXCoordinate() const
{
    return getSettings().value("xCoordinate").toInt(-1);
}

int OVActionCanvasLabel::getMouseEventActionYCoordinate() const
{
    return getSettings().value("yCoordinate").toInt(-1);
}

int OVActionCanvasLabel::getMouseEventActionAmountOfWheelMovement() const
{
    return getSettings().value("amountOfWheelMovement").toInt(0);
}

int OVActionCanvasLabel::getSoundboardActionType() const
{
    return getSettings().value("actionType").toInt(0);
}

QString OVActionCanvasLabel::getSoundboardActionOutputType() const
{
    return getSettings().value("outputType").toString();
}

QString OVActionCanvasLabel::getSoundboardActionFileUrl() const
{
    return getSettings().value("path").toString();
}

int OVActionCanvasLabel::getSoundboardActionVolume() const
{
    return getSettings().value("volume").toInt(50);
}

int OVActionCanvasLabel::getvMixShortcutActionIndex() const
{
    return getSettings().value("shortcutIdx").toInt(0);
}

QString OVActionCanvasLabel::getYouTubeChatMessage() const
{
    return getSettings().value("chatmessage").toString();
}

QString OVActionCanvasLabel::getNetworkIPAddress() const
{
    return getSettings().value("networkIP").toString();
}

QString OVActionCanvasLabel::getNetworkPort() const
{
    return getSettings().value("networkPort").toString();
}

QString OVActionCanvasLabel::getNetworkPacket() const
{
    return getSettings().value("networkPacket").toString();
}

int OVActionCanvasLabel::getPageIndex() const
{
    const QJsonValue page = m_action.Settings.value("PageIndex");
    return page.isUndefined() ? 1 : page.toInt(0);
}

void OVActionCanvasLabel::setPageIndex(int page)
{
    // The slot's own settings, even while an item is being edited.
    m_action.Settings.insert("PageIndex", page);
    saveAction();
}

void OVActionCanvasLabel::setYouTubeViewersCounts(const QString &count)
{
    if (m_action.UUID != OVBuiltInActions::kYouTubeViewers)
        return;
    m_tmpDisplayString = count.isEmpty() ? QStringLiteral("0") : count;
    updateThisPixmap();
    tryToStartMotionGraphMovie();
    sendThisPixmap();
    emit tryToUpdateChoosingLabelPixmap();
}

FileInformation OVActionCanvasLabel::getFileInformation(const QString &path)
{
    const QFileInfo info(path);
    FileInformation information(info.baseName(), info.fileName(), path, path, path,
                                info.path());
    // A folder carries the executable bit too; only files are programs.
    if ((info.isFile() && info.isExecutable()) || info.isShortcut() || info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            information.canonicalFilePath = canonical;
            information.fileName = QFileInfo(canonical).fileName();
            information.icon = WidgetUtilities::getApplicationIcon(canonical);
        }
    }
    if (info.isBundle()) {
        information.baseName = info.bundleName();
        information.fileName = info.bundleName();
    }
    return information;
}

QString OVActionCanvasLabel::getOldCustomImagesAbsolutePath(const QString &name) const
{
    const QString folder = QStringLiteral("%1/%2,%3/CustomImages/")
                               .arg(m_currentProfilePath)
                               .arg(m_column)
                               .arg(m_row);
    return QDir::toNativeSeparators(folder + name);
}

void OVActionCanvasLabel::removeCustomImages()
{
    if (m_currentProfilePath.isEmpty())
        return;
    const QString legacyFolder = QStringLiteral("%1,%2/CustomImages").arg(m_column).arg(m_row);
    const QDir legacy(getOldCustomImagesAbsolutePath(QString()));
    const QStringList files = legacy.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files) {
        // Only the page's own files: no link, nothing a linked folder leads to.
        if (OVStateImagePath::isRegularFileIn(m_currentProfilePath, legacyFolder, name))
            QFile::remove(legacy.filePath(name));
    }
    for (const QJsonValue &state : std::as_const(m_action.States))
        OVStateImagePath::removePageImage(m_currentProfilePath,
                                          state.toObject().value("Image").toString());
}
