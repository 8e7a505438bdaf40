#include "settings/ovgifdisplayupdatewindow.h"

#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/storage/dataformatconversion.h"
#include "ovlibrary/system/ovgiftool.h"

namespace {

// Held while an animated-picture record is built and queued; the other
// uploads lock mutexes of their own.
QMutex s_uploadMutex;

} // namespace

OVGifDisplayUpdateWindow::OVGifDisplayUpdateWindow(QWidget *parent)
    : OVDeviceUploadWindow(parent)
{
    // The keypad has one place for its animated picture.
    auto *location = new QLabel(translated("DefaultLocation", "默认位置"));
    location->setFixedHeight(30);
    location->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const Texts texts{"EditGif", "编辑动图",
                      "GifPathPlaceholderText", "请输入或选择动图文件",
                      "SelectGif", "选择动图",
                      "GifLocation_", "动图位置：",
                      "UpdateGif", "更新动图",
                      "EnterGifPathToolTips", "请输入动图路径"};
    buildRows(texts, location);
    connect(selectButton(), &QPushButton::clicked, this, &OVGifDisplayUpdateWindow::selectGif);
}

void OVGifDisplayUpdateWindow::selectGif()
{
    choosePicture(translated("SelectGif", "选择动图"), QStringLiteral("*.gif"));
}

// One frame beyond the cap is decoded: enough to tell that there were more.
void OVGifDisplayUpdateWindow::queueUpload(const QString &path)
{
    const QList<QImage> frames = OVGIFTool::decodeGifInRealTime(path, false, kMaxFrames + 1);
    int count = int(frames.size());
    if (count > kMaxFrames) {
        count = kMaxFrames;
        showInformation(translated("GifFrameNumberToolTips", "动图帧数过多，仅使用前 %1 帧。")
                            .arg(kMaxFrames));
    }
    const QByteArray data = DataFormatConversion::gifToBin(frames, count, QImage::Format_RGB16,
                                                           false, true, 90.0, false, false);

    QMutexLocker locker(&s_uploadMutex);
    // The message box may have outlived the device or the window's hold on it.
    OVDevice *device = currentDevice();
    if (!device)
        return;
    ImageStruct record;
    record.type = ImageStruct::AnimatedImage;
    record.data = data;
    record.location = 1;
    device->appendSendData(QList<ImageStruct>{record, device->getFinishCommand()}, false);
}
