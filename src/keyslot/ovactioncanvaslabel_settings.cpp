// The built-in actions' settings of the current record, the page index, the
// viewer count, file information and the removal of an action's custom
// images.
#include "keyslot/ovactioncanvaslabel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "keyslot/ovstateimagepath.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "widgets/widgetutilities.h"

OVBuiltInActionSettings OVActionCanvasLabel::builtInSettings() const
{
    // A fresh object is built on every call from the current UUID and settings, so each getter
    // below reflects the latest record and nothing is cached.
    return OVBuiltInActionSettings(getActionUUID(), getSettings());
}

// ---- One key each of the current record's settings ----

bool OVActionCanvasLabel::getWebActionIsOpenInBrowser() const
{
    return builtInSettings().getWebActionIsOpenInBrowser();
}

QString OVActionCanvasLabel::getWebActionUrl() const
{
    return builtInSettings().getWebActionUrl();
}

QString OVActionCanvasLabel::getOpenActionUrl() const
{
    return builtInSettings().getOpenActionUrl();
}

QString OVActionCanvasLabel::getTextActionText() const
{
    return builtInSettings().getTextActionText();
}

bool OVActionCanvasLabel::getTextActionIsSendingEnter() const
{
    return builtInSettings().getTextActionIsSendingEnter();
}

bool OVActionCanvasLabel::getTextActionUseCopyAndPaste() const
{
    return builtInSettings().getTextActionUseCopyAndPaste();
}

int OVActionCanvasLabel::getMouseEventActionEventIndex() const
{
    return builtInSettings().getMouseEventActionEventIndex();
}

int OVActionCanvasLabel::getMouseEventActionButtonIndex() const
{
    return builtInSettings().getMouseEventActionButtonIndex();
}

int OVActionCanvasLabel::getMouseEventActionXCoordinate() const
{
    return builtInSettings().getMouseEventActionXCoordinate();
}

int OVActionCanvasLabel::getMouseEventActionYCoordinate() const
{
    return builtInSettings().getMouseEventActionYCoordinate();
}

int OVActionCanvasLabel::getMouseEventActionAmountOfWheelMovement() const
{
    return builtInSettings().getMouseEventActionAmountOfWheelMovement();
}

int OVActionCanvasLabel::getSoundboardActionType() const
{
    return builtInSettings().getSoundboardActionType();
}

QString OVActionCanvasLabel::getSoundboardActionOutputType() const
{
    return builtInSettings().getSoundboardActionOutputType();
}

QString OVActionCanvasLabel::getSoundboardActionFileUrl() const
{
    return builtInSettings().getSoundboardActionFileUrl();
}

int OVActionCanvasLabel::getSoundboardActionVolume() const
{
    return builtInSettings().getSoundboardActionVolume();
}

int OVActionCanvasLabel::getvMixShortcutActionIndex() const
{
    return builtInSettings().getvMixShortcutActionIndex();
}

QString OVActionCanvasLabel::getYouTubeChatMessage() const
{
    return builtInSettings().getYouTubeChatMessage();
}

QString OVActionCanvasLabel::getNetworkIPAddress() const
{
    return builtInSettings().getNetworkIPAddress();
}

QString OVActionCanvasLabel::getNetworkPort() const
{
    return builtInSettings().getNetworkPort();
}

QString OVActionCanvasLabel::getNetworkPacket() const
{
    return builtInSettings().getNetworkPacket();
}

int OVActionCanvasLabel::getMultimediaActionIndex() const
{
    return builtInSettings().getMultimediaActionIndex();
}

int OVActionCanvasLabel::getDeviceBrightnessActionIndex() const
{
    return builtInSettings().getDeviceBrightnessActionIndex();
}

int OVActionCanvasLabel::getPageIndex() const
{
    const QJsonValue page = m_action.Settings.value("PageIndex");
    // A missing key gives 1, but a present value that is not a number gives 0. For example,
    // {"PageIndex": 3} gives 3, {} gives 1, and {"PageIndex": "3"} gives 0.
    return page.isUndefined() ? 1 : page.toInt(0);
}

void OVActionCanvasLabel::setPageIndex(int page)
{
    // The slot's own settings, even while an item is being edited.
    m_action.Settings.insert("PageIndex", page);
    // The new page is written to disk at once.
    saveAction();
}

void OVActionCanvasLabel::setYouTubeViewersCounts(const QString &count)
{
    // Checks the slot's own action, not a selected item, so counts for any other action are
    // ignored.
    if (m_action.UUID != OVBuiltInActions::kYouTubeViewers)
        return;
    // An empty count is drawn as "0" rather than as a blank key.
    m_tmpDisplayString = count.isEmpty() ? QStringLiteral("0") : count;
    // Same refresh order as after a plugin change: redraw, start any motion graphic, send to the
    // device, then notify the chooser.
    updateThisPixmap();
    tryToStartMotionGraphMovie();
    sendThisPixmap();
    emit tryToUpdateChoosingLabelPixmap();
}

FileInformation OVActionCanvasLabel::getFileInformation(const QString &path)
{
    const QFileInfo info(path);
    // The given path fills the path fields and the folder comes from QFileInfo. Fields are only
    // replaced below when a link or program resolves.
    FileInformation information(info.baseName(), info.fileName(), path, path, path,
                                info.path());
    // A folder carries the executable bit too; only files are programs.
    if ((info.isFile() && info.isExecutable()) || info.isShortcut() || info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        // canonicalFilePath is empty when the target does not exist. A broken link or shortcut
        // therefore keeps the original path and gets no icon.
        if (!canonical.isEmpty()) {
            information.canonicalFilePath = canonical;
            information.fileName = QFileInfo(canonical).fileName();
            information.icon = WidgetUtilities::getApplicationIcon(canonical);
        }
    }
    // isBundle is true only for macOS bundles, whose bundle name replaces both names.
    if (info.isBundle()) {
        information.baseName = info.bundleName();
        information.fileName = info.bundleName();
    }
    return information;
}

QString OVActionCanvasLabel::getOldCustomImagesAbsolutePath(const QString &name) const
{
    // For example, profile path "/p", column 2, row 3 and name "a.png" give
    // "/p/2,3/CustomImages/a.png" with native separators. An empty name gives the folder itself,
    // with a trailing separator.
    const QString folder = QStringLiteral("%1/%2,%3/CustomImages/")
                               .arg(m_currentProfilePath)
                               .arg(m_column)
                               .arg(m_row);
    return QDir::toNativeSeparators(folder + name);
}

void OVActionCanvasLabel::removeCustomImages()
{
    // Without a profile path there is no folder to clean, so nothing is removed.
    if (m_currentProfilePath.isEmpty())
        return;
    // This relative folder name is what isRegularFileIn checks each file against, inside the
    // profile path.
    const QString legacyFolder = QStringLiteral("%1,%2/CustomImages").arg(m_column).arg(m_row);
    const QDir legacy(getOldCustomImagesAbsolutePath(QString()));
    // Hidden and system files are listed too, so they are also removed. Subfolders are never
    // listed.
    const QStringList files = legacy.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files) {
        // Only the page's own files: no link, nothing a linked folder leads to.
        if (OVStateImagePath::isRegularFileIn(m_currentProfilePath, legacyFolder, name))
            QFile::remove(legacy.filePath(name));
    }
    // Each state's "Image" value is passed on, including empty ones, and removePageImage decides
    // what to delete.
    for (const QJsonValue &state : std::as_const(m_action.States))
        OVStateImagePath::removePageImage(m_currentProfilePath,
                                          state.toObject().value("Image").toString());
}
