// The icon sources of the key icon label: a file, the icon library, a
// screen capture, and putting the default image back.
#include "propertypanel/ovactionpropertyinspectorlabel.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMovie>
#include <QProcess>
#include <QTimer>
#include <QWidgetAction>

#include "propertypanel/imagecropperdialog.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/ui/ovfiledialog.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "core/ovcoreconfiguration.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/storage/regularfile.h"

namespace {

// Logged when a picture or animation decodes to nothing; the key is then left unchanged.
const char kNullImageLog[] = "The custom icon data is empty";
// The clipboard text the capture program must leave beside its image. Without it the clipboard is
// not read.
const char kScreenshotMarker[] = "orvane_screenshot";
// Delay between minimising the window and starting the capture program.
constexpr int kCaptureDelayMs = 250;
// Stored pictures are kept at most this many times the largest key image:
// sharp enough for any key, small enough for a profile to export fast.
constexpr int kStoredKeyImageFactor = 4;

// Looks up the key in the current language and falls back to the given default text.
QString translated(const char *key, const char *defaultText)
{
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    return language->getTranslation(QString::fromLatin1(key), QString::fromUtf8(defaultText),
                                    language->getLanguageString());
}

bool isAnimatedFile(const QString &path)
{
    // The suffix check is case-sensitive: ".GIF" counts as a still picture.
    return path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".webp"));
}

// Whether decoding a picture of `size` would pass the decoder's memory limit.
bool withinDecodeLimit(const QSize &size)
{
    // The limit is in megabytes, at 4 bytes a pixel. A 256 MB limit is 268435456 bytes, so
    // 8192x8192 passes exactly and 8193x8192 does not.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // A limit of zero or less means there is no limit.
    return limitBytes <= 0 || qint64(size.width()) * size.height() * 4 <= limitBytes;
}

QString unreadable(const QString &path, const QString &reason)
{
    return translated("IconPictureUnreadable", "The picture \"%1\" cannot be read: %2.")
        .arg(QFileInfo(path).fileName(), reason);
}

// Why the picture at `path` cannot be an icon, told before it is decoded;
// empty when it may be.
QString pictureProblem(const QString &path)
{
    // Only the header is read here: size() does not decode the pixels.
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return unreadable(path, reader.errorString());
    // The megapixel figure is the limit divided by 4: a 256 MB limit shows 64.
    if (!withinDecodeLimit(size))
        return translated("IconPictureTooLarge",
                          "The picture \"%1\" is %2 x %3 pixels, more than can be opened "
                          "(at most %4 megapixels).")
            .arg(QFileInfo(path).fileName())
            .arg(size.width())
            .arg(size.height())
            .arg(qint64(QImageReader::allocationLimit()) / 4);
    // Empty means the picture may be decoded.
    return {};
}

// Parentless for the same reason as the file dialog.
void showPictureProblem(const QString &problem)
{
    CustomMessageBox::showWarning(LanguageUtilities::instance(nullptr), nullptr,
                                  translated("Tips", "提示"), problem);
}

// `image` fitted into kStoredKeyImageFactor times the largest key image of
// the edition's models, its sides in proportion; never enlarged.
QPixmap fittedForKeys(const QPixmap &image)
{
    // Example: a largest key image of 72x72 gives a bound of 288x288, so a 1000x500 picture
    // becomes 288x144. An empty bound leaves every picture as it is.
    const QSize bound = OVCoreConfiguration::getLargestKeyImageSize() * kStoredKeyImageFactor;
    if (bound.isEmpty() || (image.width() <= bound.width() && image.height() <= bound.height()))
        return image;
    return image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

bool OVActionPropertyInspectorLabel::hasAnimatedKeyImages() const
{
    // Only these device models take animated key images. The file filter and loadCustomImage both
    // depend on this list.
    static const QStringList models{"Hesk-YV2",   "ZenloProKB", "Hesk-YV4",    "Hesk-YV7",
                                    "ZenloProV2", "L6202L",     "Orvane[Q51S]"};
    return models.contains(Utilities::getCurrentDevice());
}

void OVActionPropertyInspectorLabel::showMenu()
{
    // The menu is built afresh for each call and deleted once exec returns.
    auto *menu = new QMenu(nullptr);
    menu->setStyleSheet(
        "QMenu { background-color: rgb(71, 71, 71); padding: 4px; } QMenu::spearator { height: "
        "2px; } QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); "
        "padding: 6px 6px 6px 6px; }QMenu::item:selected { background-color: rgb(0, 120, 255); "
        "}QMenu::item QLabel { color: rgb(120, 120, 120); background-color: rgb(71, 71, 71); "
        "padding: 6px 6px 6px 3px; }");
    auto *heading = new QWidgetAction(menu);
    // A disabled label action serves as a heading that cannot be chosen.
    heading->setDefaultWidget(new QLabel(translated("Icon", "图标")));
    heading->setEnabled(false);
    menu->addAction(heading);
    menu->addAction(translated("SelectLocalFile", "选择本地文件"), this,
                    &OVActionPropertyInspectorLabel::selectIconFromFile);
    menu->addAction(translated("OpenIconLibrary", "打开图标库"), this,
                    &OVActionPropertyInspectorLabel::showOrvaneIconLibrary);
    menu->addAction(translated("ScreenCapture", "截图"), this,
                    &OVActionPropertyInspectorLabel::startScreenCapture);
    // Reset is offered only when the key says its image can be reset.
    if (m_key && m_key->canResetImage())
        menu->addAction(translated("ResetToDefault", "重置为默认"), this,
                        &OVActionPropertyInspectorLabel::resetToDefaultIcon);
    // exec blocks until an entry is chosen or the menu closes. A chosen entry's slot runs before
    // it returns, while the menu still exists.
    menu->exec(QCursor::pos());
    menu->clear();
    delete menu;
}

void OVActionPropertyInspectorLabel::selectIconFromFile()
{
    // gif and webp are offered only on models with animated key images.
    const QString types = hasAnimatedKeyImages()
        ? QStringLiteral("%1 (*.jpg *.jpeg *.png *.bmp *.xpm *.ico *.icns *.tiff *.gif *.webp)")
        : QStringLiteral("%1 (*.jpg *.jpeg *.png *.bmp *.xpm *.ico *.icns *.tiff)");
    const QString filter = types.arg(translated("Image", "图像"));
    // Parentless, like the program's other file dialogs: the label's own
    // style sheet (a thick border on every QLabel) would reach the dialog.
    const QString path = OVFileDialog::getOpenFileName(translated("SelectFile", "选择文件"),
                                                       Utilities::getOpenFilePath(), filter);
    if (path.isEmpty())
        return;
    // The folder is remembered even when the picture is then refused.
    Utilities::saveOpenFilePath(QFileInfo(path).absolutePath());
    // The picture is checked before it is decoded, so an oversized or broken file gives a message
    // instead of a failed decode.
    const QString problem = pictureProblem(path);
    if (!problem.isEmpty())
        return showPictureProblem(problem);
    // Animated files skip the crop and are stored as they are.
    if (isAnimatedFile(path))
        return loadMotionGraph(path);
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) // the header was readable, the rest is not
        return showPictureProblem(unreadable(path, reader.errorString()));
    // The crop starts as a square of the picture's shorter side. A cancelled dialog gives a null
    // pixmap, which loadPixmap logs and ignores.
    loadPixmap(ImageCropperDialog::getCroppedImage(LanguageUtilities::instance(nullptr), path,
                                                   image.width(), image.height(),
                                                   CropperShape(1), QSize(-1, -1)),
               QStringLiteral("png"));
}

void OVActionPropertyInspectorLabel::loadCustomImage(const QString &path)
{
    // An icon pack's picture: a pipe or device there is refused (and logged).
    if (QFileInfo::exists(path) && RegularFile::imageFile(path).isEmpty())
        return;
    // On other models an animated file loads as a still picture, from its first frame.
    if (isAnimatedFile(path) && hasAnimatedKeyImages())
        loadMotionGraph(path);
    else
        loadPixmap(QPixmap(path), QStringLiteral("png"));
}

void OVActionPropertyInspectorLabel::loadPixmap(const QPixmap &image, const QString &format)
{
    // A null image is logged, and the key keeps its image.
    if (image.isNull()) {
        qCritical().noquote() << kNullImageLog;
        return;
    }
    // The key slot may be gone by the time a dialog or a reply ends.
    if (!m_key)
        return;
    // A fresh name is taken for each stored picture.
    const QString name =
        OVProfileManager::getCustomImagesName(m_key->getCurrentProfilePath(), "png");
    const QString target = m_key->getCustomImagesAbsolutePath(name);
    // A failed write must not swap the key's working image for a missing file.
    if (target.isEmpty() || !fittedForKeys(image).save(target, format.toLatin1().constData(), 100)) {
        // Removes whatever part of the file was written.
        QFile::remove(target);
        qWarning().noquote() << "Could not store the key image at" << target;
        return;
    }
    // The key takes the name first, then rebuilds its pixmap, which the label then mirrors and the
    // key sends.
    m_key->setImage(name);
    m_key->updateThisPixmap();
    setPixmap(m_key->pixmap());
    m_key->sendThisPixmap();
}

void OVActionPropertyInspectorLabel::loadMotionGraph(const QString &path)
{
    // A QMovie that cannot read the file's format is invalid, and the file is then refused.
    QMovie movie(path);
    if (!movie.isValid()) {
        qCritical().noquote() << kNullImageLog;
        return;
    }
    if (!m_key)
        return;
    // The original suffix is kept, so a gif is stored as a gif.
    const QString name = OVProfileManager::getCustomImagesName(m_key->getCurrentProfilePath(),
                                                               QFileInfo(path).suffix());
    const QString target = m_key->getCustomImagesAbsolutePath(name);
    // The animation is copied byte for byte, without fitting or cropping.
    if (target.isEmpty() || !Utilities::copyFileToPath(path, target, true)) {
        qWarning().noquote() << "Could not store the animated key image at" << target;
        return;
    }
    m_key->setImage(name);
    m_key->updateThisPixmap();
    // Unlike loadPixmap, this stops after mirroring and does not call sendThisPixmap.
    setPixmap(m_key->pixmap());
}

void OVActionPropertyInspectorLabel::resetToDefaultIcon()
{
    if (m_key)
        m_key->resetImage();
}

void OVActionPropertyInspectorLabel::showOrvaneIconLibrary()
{
    emit sigShowOrvaneIconLibrary();
}

void OVActionPropertyInspectorLabel::startScreenCapture()
{
    // With no window set, the capture still runs, over whatever is on screen.
    if (m_orvaneWidget)
        m_orvaneWidget->showMinimized();
    // The timer belongs to the label, so the capture does not start if the label is destroyed
    // first.
    QTimer::singleShot(kCaptureDelayMs, this, &OVActionPropertyInspectorLabel::runScreenCapture);
}

void OVActionPropertyInspectorLabel::runScreenCapture()
{
    // Parentless; the finished handler or the failed-start handler releases it with deleteLater.
    auto *process = new QProcess(nullptr);
    // Nobody reads its output: nothing may fill up an unread pipe.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The capture program runs from the application's folder.
    process->setWorkingDirectory(QCoreApplication::applicationDirPath());
    process->setProgram(QCoreApplication::applicationDirPath() + "/RegionGrabber");
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    process->setArguments({"-language", Utilities::getLanguageString(edition), "-softwareUUID",
                           edition});
    // finished comes on any exit, a crash included. The clipboard is then read for the captured
    // picture.
    connect(process, &QProcess::finished, this, [this, process] {
        process->deleteLater();
        onScreenCaptureFinished();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A failed start is followed by no finished signal, so this handler releases the process
        // and signals completion. Other errors are left to the finished handler.
        if (error != QProcess::FailedToStart)
            return;
        qWarning().noquote() << "The screen capture program did not start:"
                             << process->errorString();
        process->deleteLater();
        emit sigScreenshotCompleted();
    });
    process->start(QIODevice::ReadWrite);
}

void OVActionPropertyInspectorLabel::onScreenCaptureFinished()
{
    // Completion is signalled first, whether or not a picture came.
    emit sigScreenshotCompleted();
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard);
    // Without the marker text the clipboard holds something else, such as a capture that was
    // cancelled, and it is left alone.
    if (!data || data->text() != QLatin1String(kScreenshotMarker))
        return;
    // The picture is taken out before the clipboard is cleared.
    const QPixmap image = qvariant_cast<QPixmap>(data->imageData());
    loadPixmap(image, QStringLiteral("png"));
    // The marker is replaced by the picture alone: later pastes give the image, and a second read
    // does not match the marker. The clipboard takes ownership of the new data.
    auto *replacement = new QMimeData;
    replacement->setText(QString());
    replacement->setImageData(image);
    clipboard->clear();
    clipboard->setMimeData(replacement);
}
