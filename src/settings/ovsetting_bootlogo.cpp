// The boot logo: the picture a keypad shows while it starts.
#include "settings/ovsetting.h"

#include <QFileInfo>
#include <QPixmap>

#include <mutex>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/storage/dataformatconversion.h"
#include "ovlibrary/system/ovgiftool.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/ui/ovfiledialog.h"

namespace {

// Held while queueBootLogo appends a finished logo and the finish command to a device's send
// queue, so two appends made from there never overlap.
std::mutex bootLogoMutex;

// Every animated frame is sent at exactly this size; a GIF may be smaller and is padded up to it,
// but never larger.
const QSize kAnimatedSize(480, 854);
// Frames past this count are dropped with a notice, and the GIF is not refused for them.
constexpr int kMaxAnimatedFrames = 50;

// How a model takes its still boot logo: a JPEG of the picture as it is (at
// location 0), a JPEG flipped top to bottom, or picture data.
struct StillLogo
{
    enum Encoding { Jpeg, FlippedJpeg, PictureData };
    QSize size;
    QStringList models;
    Encoding encoding = PictureData;
    // Format, rotate, angle and the two mirrors are read only for PictureData rows; the JPEG rows,
    // written with plain braces, leave them at these defaults.
    QImage::Format format = QImage::Format_BGR888;
    bool rotate = false;
    double angle = 0;
    bool mirrorLeftRight = false;
    bool mirrorTopBottom = false;
};

const QList<StillLogo> &stillLogos()
{
    // Builds a PictureData row, so that each such entry in the table lists only the model's
    // conversion: pixel format, whether and how far to rotate, and the mirrors.
    const auto data = [](QSize size, QStringList models, QImage::Format format, bool rotate,
                         double angle, bool mirrorLeftRight = false, bool mirrorTopBottom = false) {
        return StillLogo{size, std::move(models), StillLogo::PictureData, format, rotate, angle,
                         mirrorLeftRight, mirrorTopBottom};
    };
    const auto bgr = QImage::Format_BGR888;
    // Built once, on the first call; lookups scan the rows in order, so the first row that lists a
    // model decides its size and encoding.
    static const QList<StillLogo> table = {
        {{800, 480}, {"Orvane[Q51]", "PQN-L6201", "Orvane[Q54]"}, StillLogo::Jpeg},
        data({800, 480}, {"Orvane[Q51V2]", "ZenloPro", "LF-730", "KivoDeviceVision02", "JRMQ51_D",
                          "JRMQ51-ARA", "TamblinDidaVur", "UQ6"},
             bgr, false, 0, true, true),
        {{800, 480}, {"Hesk-YV4"}, StillLogo::FlippedJpeg},
        data({272, 480}, {"HB47"}, bgr, true, -270),
        data({320, 240}, {"Hesk-YV2", "ZenloProKB", "Z-618"}, QImage::Format_RGB16, true, 90),
        data({480, 800}, {"Orvane[Q64]", "orvaneQ64", "JRMQ64_QZT"}, bgr, false, 0),
        data({480, 854}, {"ZP-3"}, bgr, false, 0),
        data({480, 854}, {"VDR470", "GW340"}, bgr, true, 180),
        data({854, 480}, {"Orvane[Q51S]", "ZenloProV2", "UW-371", "L6202L", "WZR-ONE", "NT280",
                          "KivoDeviceVision01", "JRMQ51S-ARA", "PQN-L6203L", "VDR620", "VDR620E",
                          "VDR620R", "GW270", "RV06", "OMRU_UQ27", "Pindel_UQ27"},
             bgr, true, 270),
        data({854, 480}, {"Hesk-YV7", "KEBA", "ZP6IN2"}, bgr, true, 90),
    };
    return table;
}

const StillLogo *stillLogo(const QString &model)
{
    // A linear scan that returns a pointer into the static table, which lives as long as the
    // program, or null for a model without a still logo.
    for (const StillLogo &logo : stillLogos()) {
        if (logo.models.contains(model))
            return &logo;
    }
    return nullptr;
}

bool takesAnimatedLogo(const QString &model)
{
    // These three models also have still rows of 480 by 854, so a JPEG or PNG chosen for them
    // still goes through the still path.
    return model == QLatin1String("VDR470") || model == QLatin1String("ZP-3")
        || model == QLatin1String("GW340");
}

QByteArray stillLogoData(const StillLogo &logo, const QString &path, const QPixmap &picture)
{
    switch (logo.encoding) {
    case StillLogo::Jpeg:
        // The picture as loaded, encoded as JPEG at quality 100.
        return DataFormatConversion::QPixmapToQByteArrayUseQBuffer(picture, "JPG", 100, false, 0.0);
    case StillLogo::FlippedJpeg:
        // Reloads the file and flips its rows top to bottom before encoding.
        return DataFormatConversion::QImageToQByteArray(QImage(path).mirrored(false, true), "JPG",
                                                        -1, false, 0, false, false);
    case StillLogo::PictureData:
        break;
    }
    // Pixel data in the row's format, after the row's rotation and mirrors.
    return DataFormatConversion::imageToBin(path, logo.format, logo.rotate, logo.angle,
                                            logo.mirrorLeftRight, logo.mirrorTopBottom);
}

void showTip(CustomMessageBox::Button (*show)(LanguageUtilities *, QWidget *, const QString &,
                                                const QString &, CustomMessageBox::Buttons,
                                                CustomMessageBox::Button),
             const QString &text)
{
    // Takes the box function as a pointer, so one helper shows both error and information tips
    // with the same title and a single OK button.
    show(LanguageUtilities::instance(nullptr), nullptr,
         Utilities::getCurrentLanguageSceneName(QStringLiteral("Tips"), QStringLiteral("提示")),
         text, QMessageBox::Ok, QMessageBox::NoButton);
}

} // namespace

QSize OVSetting::bootLogoResolution(const QString &model)
{
    // A model without a row yields 0 by 0, which updateDisplay reads as empty, so it hides the
    // boot logo button.
    const StillLogo *logo = stillLogo(model);
    return logo ? logo->size : QSize(0, 0);
}

// The picture is checked before the device is touched: a refused one
// leaves what is queued for the keys alone.
void OVSetting::changedLogo()
{
    const QString model = Utilities::getCurrentDevice();
    // Only models that take animated logos are offered GIF files in the dialog.
    const QString path = chooseBootLogo(takesAnimatedLogo(model));
    if (path.isEmpty())
        return;
    OVDevice *device = currentDevice();
    // The picture is chosen before this check, so a keypad unplugged while the dialog was open is
    // caught here.
    if (!device || !device->isHidDeviceOpen()) {
        showTip(&CustomMessageBox::showError,
                translated("MakeSureDeviceConnedted", QStringLiteral("请确保设备已连接！")));
        return;
    }
    const QPixmap picture(path);
    // The suffix comparison is case-sensitive: only a lowercase gif suffix takes the animated
    // path, and every other file is checked against the model's still size.
    if (takesAnimatedLogo(model) && QFileInfo(path).suffix() == QLatin1String("gif"))
        uploadAnimatedLogo(device, model, path, picture);
    else
        uploadStillLogo(device, model, path, picture);
}

QString OVSetting::chooseBootLogo(bool animated)
{
    const QString pattern = animated ? QStringLiteral("%1 ( *.jpg *.jpeg *.png *.gif )")
                                     : QStringLiteral("%1 ( *.jpg *.jpeg *.png )");
    // Opens in the folder remembered from the last pick and then remembers this pick's folder; a
    // cancelled dialog returns empty and leaves the old folder in place.
    const QString path = OVFileDialog::getOpenFileName(
        translated("SelectFile", QStringLiteral("选择文件")), Utilities::getOpenFilePath(),
        pattern.arg(translated("Image", QStringLiteral("图片"))));
    if (!path.isEmpty())
        Utilities::saveOpenFilePath(QFileInfo(path).path());
    return path;
}

void OVSetting::uploadStillLogo(OVDevice *device, const QString &model, const QString &path,
                                const QPixmap &picture)
{
    const StillLogo *logo = stillLogo(model);
    // No pixmap is -1 by -1, so a model without a row is always refused here, and logo is never
    // null below.
    const QSize required = logo ? logo->size : QSize(-1, -1);
    if (picture.size() != required) {
        refuseBootLogo(device, translated("MakeSureImageResolutionIs",
                                          QStringLiteral("请确保图片分辨率为 %1 x %2！"))
                                   .arg(required.width())
                                   .arg(required.height()));
        return;
    }
    ImageStruct record;
    record.type = ImageStruct::BootLogo;
    // Location 0 marks a plain JPEG; flipped JPEG and picture data go to location 1.
    record.location = logo->encoding == StillLogo::Jpeg ? 0 : 1;
    record.data = stillLogoData(*logo, path, picture);
    queueBootLogo(device, model, record);
}

void OVSetting::uploadAnimatedLogo(OVDevice *device, const QString &model, const QString &path,
                                   const QPixmap &picture)
{
    const QString tooLarge = translated("MakeSureImageResolutionLessThanOrEqualTo",
                                        QStringLiteral("请确保图片分辨率不超过 %1 x %2！"))
                                 .arg(kAnimatedSize.width())
                                 .arg(kAnimatedSize.height());
    // A picture wider or taller than 480 by 854 is refused outright; a smaller one is padded
    // below.
    if (picture.width() > kAnimatedSize.width() || picture.height() > kAnimatedSize.height()) {
        refuseBootLogo(device, tooLarge);
        return;
    }
    // One frame more than is sent tells whether the picture has too many.
    QList<QImage> frames = OVGIFTool::decodeGifInRealTime(path, false, kMaxAnimatedFrames + 1);
    // A file that yields no frames gets the same size message.
    if (frames.isEmpty()) {
        refuseBootLogo(device, tooLarge);
        return;
    }
    // Example: a 120-frame GIF decodes as 51 frames, so count becomes 50, the tip names 50, and
    // only frames 0 to 49 are resized and converted.
    int count = int(frames.size());
    if (count > kMaxAnimatedFrames) {
        count = kMaxAnimatedFrames;
        showTip(&CustomMessageBox::showInformation,
                translated("GifFrameNumberToolTips", QStringLiteral("GIF 帧数过多，只使用前 %1 帧。"))
                    .arg(kMaxAnimatedFrames));
    }
    // Only the first frame's size is checked; when it differs, each frame that is sent is fitted
    // into 480 by 854 on black.
    if (frames.first().size() != kAnimatedSize) {
        for (int index = 0; index < count; ++index)
            frames[index] = Utilities::resizeImage(frames[index], kAnimatedSize.width(),
                                                   kAnimatedSize.height(), Qt::black);
    }
    ImageStruct record;
    record.type = ImageStruct::AnimatedImage;
    record.location = 1;
    // Converted to BGR pixel data turned through 180 degrees, using the first count frames.
    record.data = DataFormatConversion::gifToBin(frames, count, QImage::Format_BGR888, false, true,
                                                 180.0, false, false);
    queueBootLogo(device, model, record);
}

void OVSetting::refuseBootLogo(OVDevice *device, const QString &text)
{
    showTip(&CustomMessageBox::showInformation, text);
    device = currentDevice() == device ? device : nullptr; // gone while the box was open
    // Only a device that is still current has both of its upload-logo flags cleared.
    if (device)
        device->updateUploadLogoState(false, false);
}

void OVSetting::queueBootLogo(OVDevice *device, const QString &model, const ImageStruct &record)
{
    // The frame box may have been open long enough for the device to go.
    if (currentDevice() != device)
        return;
    // Pending key images go first; clearing after the logo state would drop
    // that command too.
    device->clearAllData();
    // Only models marked as showing the logo after upload have both upload-logo flags set before
    // the data goes out.
    if (Utilities::isSupportDisplayLogoAfterUpload(model))
        device->updateUploadLogoState(true, true);
    // Passes the model where the signal takes a device UUID, together with an empty serial number.
    emit sigShowUploadProgressDialog(model, QString());
    std::lock_guard locker(bootLogoMutex);
    // The logo and the device's finish command go in as one list under the mutex, so nothing else
    // queued from here can land between them.
    device->appendSendData(QList<ImageStruct>{record, device->getFinishCommand()}, true);
}
