/*
 * Implements the shared base of the picture-upload windows. buildRows lays out a path row, a
 * location row, a progress row and a button row. The Update button runs startUpload, which checks
 * the path, then the device and the picture size against the model saved as current, and only then
 * hands the path to the subclass's queueUpload. The device's upload signals are connected on show
 * and cut on close, and they drive the progress bar and the status text. Inputs are locked while
 * an upload runs and unlocked when it finishes or fails.
 */
#include "settings/ovdeviceuploadwindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/ui/ovfiledialog.h"
#include "widgets/windowplacement.h"

namespace {

// Set on the window itself, so it reaches every child: a dark background, white text, and grey
// borders on fields and buttons.
const char *const kWindowStyleSheet =
    "QWidget { background-color: rgb(45, 45, 45); }"
    "QLabel { color: rgb(255, 255, 255); }"
    "QLineEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }"
    "QPushButton {   color: rgb(255, 255, 255); background-color: rgb(50, 50, 50);"
    "   border: 1px solid rgb(122, 122, 122); border-radius: 5px 5px 0px 0px;"
    "   padding: 5px;}"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QPushButton:focus { outline: none; }";

// The label that names a row: 30 high, right-aligned, 80 wide unless its
// text needs more (the English ones do).
QLabel *rowLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFixedHeight(30);
    label->setMinimumWidth(80);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Used for the location and progress rows. The path and button rows keep the layout's default
// margins.
QHBoxLayout *marginlessRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// Fetched anew for each message box, which needs the LanguageUtilities object as its first
// argument.
LanguageUtilities *language()
{
    return LanguageUtilities::instance(nullptr);
}

} // namespace

OVDeviceUploadWindow::OVDeviceUploadWindow(QWidget *) : QWidget(nullptr)
{
    // With WA_ShowModal the window is modal each time it is shown, so the rest of the program
    // waits while an upload is set up.
    setAttribute(Qt::WA_ShowModal);
    // Fixed size: title and close button only, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // 480 x 160 fits the four rows, and the window cannot be resized.
    setFixedSize(480, 160);
    WindowPlacement::placeWhenShown(this);
    setStyleSheet(QLatin1String(kWindowStyleSheet));
}

void OVDeviceUploadWindow::setCurrentDevice(OVDevice *device)
{
    // m_device is a QPointer, so it turns null by itself when the device object is destroyed.
    // Every use of currentDevice() must therefore allow for null.
    m_device = device;
}

OVDevice *OVDeviceUploadWindow::currentDevice() const
{
    return m_device;
}

// The model string must match exactly. "Q29" gives 480 x 320, the three listed models give 320 x
// 240, and any other string gives an invalid QSize whose isEmpty() is true. checkDevice reads that
// as "no usable device".
QSize OVDeviceUploadWindow::requiredPictureSize(const QString &model)
{
    if (model == QLatin1String("Q29"))
        return QSize(480, 320);
    if (model == QLatin1String("Orvane[Q09K]") || model == QLatin1String("UW-482")
        || model == QLatin1String("Orvane[Q57K]"))
        return QSize(320, 240);
    return QSize();
}

// The defaults are plain C strings so the Texts struct can hold them. They are decoded as UTF-8 so
// non-ASCII defaults come through intact.
QString OVDeviceUploadWindow::translated(const char *key, const char *defaultText)
{
    return Utilities::getCurrentLanguageSceneName(QLatin1String(key),
                                                   QString::fromUtf8(defaultText));
}

void OVDeviceUploadWindow::showInformation(const QString &text)
{
    CustomMessageBox::showInformation(language(), nullptr, translated("Tips", "提示"), text);
}

// Call once, from the subclass constructor, before the window is first shown: showEvent and the
// slots use these widgets without null checks. The texts are copied because startUpload needs the
// empty-path message later.
void OVDeviceUploadWindow::buildRows(const Texts &texts, QWidget *locationField)
{
    m_texts = texts;
    setWindowTitle(translated(texts.titleKey, texts.titleText));

    m_pathField = new QLineEdit;
    m_pathField->setFixedHeight(30);
    m_pathField->setPlaceholderText(translated(texts.placeholderKey, texts.placeholderText));
    m_selectButton = new QPushButton;
    m_selectButton->setFixedHeight(30);
    m_selectButton->setIcon(QIcon(QStringLiteral(":/images/select_icon.png")));
    m_selectButton->setToolTip(translated(texts.selectKey, texts.selectText));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(rowLabel(translated("Path_", "路径：")));
    pathRow->addWidget(m_pathField, 1);
    pathRow->addWidget(m_selectButton);

    auto *locationRow = marginlessRow();
    locationRow->addWidget(rowLabel(translated(texts.locationKey, texts.locationText)));
    locationRow->addWidget(locationField, 1);

    // Only the minimum is set here. The maximum keeps QProgressBar's default until the device
    // reports a size through setMaxProgressSize.
    m_progressBar = new QProgressBar;
    m_progressBar->setFixedHeight(30);
    m_progressBar->setAlignment(Qt::AlignCenter);
    m_progressBar->setMinimum(0);
    m_progressBar->setValue(0);
    // Shares the row with the bar. showStatus, setMaxProgressSize and showEvent always show one of
    // the two and hide the other.
    m_statusLabel = new QLabel;
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLabel->hide();
    auto *progressRow = marginlessRow();
    progressRow->addWidget(rowLabel(translated("UploadProgress_", "上传进度：")));
    progressRow->addWidget(m_progressBar, 1);
    progressRow->addWidget(m_statusLabel, 1);

    m_updateButton = new QPushButton(translated(texts.updateKey, texts.updateText));
    m_updateButton->setFixedHeight(30);
    connect(m_updateButton, &QPushButton::clicked, this, &OVDeviceUploadWindow::startUpload);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_updateButton);
    buttonRow->addStretch();

    // Passing `this` installs the layout on the window and reparents every row widget to it, so
    // the window owns them all.
    auto *layout = new QVBoxLayout(this);
    for (QLayout *row : {pathRow, locationRow, progressRow, buttonRow})
        layout->addLayout(row);
    // Hidden until the caller shows it, and showEvent then resets the fields.
    hide();
}

void OVDeviceUploadWindow::choosePicture(const QString &caption, const QString &patterns)
{
    // patterns fills the parentheses after the translated word for image, as in "%1 ( *.gif )".
    // The dialog opens in the folder remembered by Utilities, and the folder of each chosen file
    // is remembered for next time.
    const QString filter = QStringLiteral("%1 ( %2 )").arg(translated("Image", "图片"), patterns);
    const QString chosen =
        OVFileDialog::getOpenFileName(caption, Utilities::getOpenFilePath(), filter);
    if (chosen.isEmpty())
        return;
    m_pathField->setText(chosen);
    Utilities::saveOpenFilePath(QFileInfo(chosen).path());
}

void OVDeviceUploadWindow::startUpload()
{
    // Only an empty field is caught here. A path to a missing or unreadable file gives a null
    // QPixmap of size 0 x 0, which matches no model, so checkPictureSize shows the size message.
    const QString path = m_pathField->text();
    if (path.isEmpty()) {
        CustomMessageBox::showError(language(), nullptr, translated("Error", "错误"),
                                    translated(m_texts.emptyPathKey, m_texts.emptyPathText));
        return;
    }
    // The && order matters: the size check only runs once checkDevice has confirmed the model has
    // a picture size.
    if (checkDevice() && checkPictureSize(path))
        queueUpload(path);
}

// The model is the one saved as current, not the device's own identifier.
bool OVDeviceUploadWindow::checkDevice()
{
    // An open HID device whose model has no picture size gets the same "connect the device"
    // message as no device at all.
    const OVDevice *device = currentDevice();
    if (device && device->isHidDeviceOpen()
        && !requiredPictureSize(Utilities::getCurrentDevice()).isEmpty())
        return true;
    CustomMessageBox::showError(language(), nullptr, translated("Tips", "提示"),
                                translated("MakeSureDeviceConnedted", "请确保设备已连接！"));
    return false;
}

bool OVDeviceUploadWindow::checkPictureSize(const QString &path)
{
    // The size must match exactly. For Q29, 480 x 320 passes, while 481 x 320 and 320 x 480 fail.
    // %1 takes the width and %2 the height.
    const QSize required = requiredPictureSize(Utilities::getCurrentDevice());
    if (QPixmap(path).size() == required)
        return true;
    showInformation(translated("MakeSureImageResolutionIs", "请确保图片分辨率为 %1 x %2。")
                        .arg(required.width())
                        .arg(required.height()));
    return false;
}

// The select button is not touched here. Only the path field, the subclass's location input and
// the Update button follow `enabled`.
void OVDeviceUploadWindow::setInputsEnabled(bool enabled)
{
    m_pathField->setEnabled(enabled);
    setLocationEnabled(enabled);
    m_updateButton->setEnabled(enabled);
}

// The bar gives way to a text that says why the upload ended.
void OVDeviceUploadWindow::showStatus(const char *key, const char *defaultText)
{
    m_progressBar->hide();
    m_statusLabel->setText(translated(key, defaultText));
    m_statusLabel->show();
    // The inputs are unlocked so the user can try again.
    setInputsEnabled(true);
}

// The device sends this as an upload starts, with its total size. The bar restarts at 0 of `size`,
// any earlier failure text goes away, and the inputs stay locked until uploadFinished or an error
// slot unlocks them.
void OVDeviceUploadWindow::setMaxProgressSize(int size)
{
    m_progressBar->setMaximum(size);
    m_progressBar->setValue(0);
    m_progressBar->show();
    m_statusLabel->hide();
    setInputsEnabled(false);
}

// The full bar is left to uploadFinished: the last step only says that
// everything was written. Reports come from the write thread and the answer
// from the read thread, so a last report can arrive after the answer: a
// report only ever moves the bar forward.
void OVDeviceUploadWindow::updateUploadProgress(int value)
{
    // With a maximum of 1000, the reports 400, 1000 and 300 leave the bar at 400: 1000 waits for
    // uploadFinished, and 300 is behind.
    if (value != m_progressBar->maximum() && value > m_progressBar->value())
        m_progressBar->setValue(value);
}

void OVDeviceUploadWindow::uploadFinished()
{
    m_progressBar->setValue(m_progressBar->maximum());
    setInputsEnabled(true);
}

// Both error slots replace the bar with a text. The bar returns at the next setMaxProgressSize or
// show.
void OVDeviceUploadWindow::exceededLogoSizeLimit()
{
    showStatus("FileSizeExceededLimitSize", "文件大小超出限制");
}

void OVDeviceUploadWindow::uploadError()
{
    showStatus("FailedToUpload", "上传失败");
}

void OVDeviceUploadWindow::linkDevice(bool linked)
{
    OVDevice *device = currentDevice();
    if (!device)
        return;
    // The same five pairs are passed for both directions, so a disconnect undoes exactly what the
    // connect did. The generic lambda accepts each pair's own member-pointer types. With no device
    // set, nothing is linked.
    const auto link = [&](auto signal, auto slot) {
        if (linked)
            connect(device, signal, this, slot);
        else
            disconnect(device, signal, this, slot);
    };
    link(&OVDevice::sigExceededLogoSizeLimit, &OVDeviceUploadWindow::exceededLogoSizeLimit);
    link(&OVDevice::sigSetUploadProgressMaxSize, &OVDeviceUploadWindow::setMaxProgressSize);
    link(&OVDevice::sigUpdateLogoUploadProgress, &OVDeviceUploadWindow::updateUploadProgress);
    link(&OVDevice::sigLogoUploaded, &OVDeviceUploadWindow::uploadFinished);
    link(&OVDevice::sigLogoUploadError, &OVDeviceUploadWindow::uploadError);
}

void OVDeviceUploadWindow::showEvent(QShowEvent *event)
{
    // Guards against a second showEvent (after a minimise, for example) connecting the pairs
    // again. Without Qt::UniqueConnection, that would run every slot twice per signal.
    if (!m_connected) {
        m_connected = true;
        linkDevice(true);
    }
    // Each show starts clean: empty path, first location, empty bar, no status text, inputs
    // enabled.
    m_pathField->clear();
    resetLocation();
    m_progressBar->setValue(0);
    m_progressBar->show();
    m_statusLabel->hide();
    setInputsEnabled(true);
    QWidget::showEvent(event);
}

// An unfinished upload does not outlive its window.
void OVDeviceUploadWindow::closeEvent(QCloseEvent *event)
{
    // An upload counts as running when the bar has a positive maximum it has not reached. The
    // device is asked to cancel before its signals are cut.
    const int maximum = m_progressBar->maximum();
    if (maximum > 0 && m_progressBar->value() != maximum && currentDevice())
        currentDevice()->cancelUpload();
    if (m_connected) {
        m_connected = false;
        linkDevice(false);
    }
    // The device is forgotten on close, so setCurrentDevice must be called again before the window
    // is next shown.
    m_device = nullptr;
    QWidget::closeEvent(event);
}
