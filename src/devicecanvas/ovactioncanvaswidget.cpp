/*
 * Hosts one display view per device, keyed by model id and serial number, keeps only the current
 * one visible, and relays the signals of the views and their key slots. updateCurrentWidgetDisplay
 * switches views under a mutex, going through showOrCreateView, which creates a view only on first
 * need. Lookups by model and serial, or by device object, walk m_views. The direction table
 * decides which models can have a view at all. Painting depends on the globally current device:
 * one model gets a hand-drawn panel, all others get the style sheet's background.
 */
#include "devicecanvas/ovactioncanvaswidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <utility>

#include "ovlibrary/sound/mediaplayer.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/ovlibrary.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"

namespace {

const QString kL6202L = QStringLiteral("L6202L");

// The direction every model's view is given; a model missing here gets no
// view.
int displayDirectionOf(const QString &deviceModel)
{
    // Built once. Direction 2 goes to most models, 0 to one model, and 3 to the rest.
    // directions.value gives -1 for a missing model, and createDeviceWidget reads -1 as no view.
    static const QHash<QString, int> directions = [] {
        QHash<QString, int> table;
        for (const char *model :
             {"Orvane[Q51]", "PQN-L6201", "Hesk-YV2", "ZenloProKB", "Z-618", "Hesk-YV4",
              "Hesk-YV7", "Orvane[Q51V2]", "ZenloPro", "LF-730", "KivoDeviceVision02",
              "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D", "Orvane[Q54]",
              "Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3", "GW340", "KEBA", "ZP6IN2",
              "JRMQ64_QZT", "Orvane[Q09K]", "UW-482", "Orvane[Q57K]", "Q29", "SAMBREX"})
            table.insert(QString::fromLatin1(model), OVDeviceDisplayWidget::DisplayDirection2);
        table.insert(QStringLiteral("Orvane[Q51S]"), OVDeviceDisplayWidget::DisplayDirection0);
        for (const char *model :
             {"ZenloProV2", "UW-371", "L6202L", "WZR-ONE", "NT280", "KivoDeviceVision01",
              "PQN-L6203L", "VDR620", "VDR620E", "VDR620R", "GW270", "RV06", "OMRU_UQ27",
              "Pindel_UQ27", "JRMQ51S-ARA"})
            table.insert(QString::fromLatin1(model), OVDeviceDisplayWidget::DisplayDirection3);
        return table;
    }();
    return directions.value(deviceModel, -1);
}

// Only the mode keypads with a direction switch say whether it shows.
void applyModeSwitchRule(OVDeviceDisplayWidget *view)
{
    // Models outside these four keep whatever visibility the view itself set.
    const QString model = view->getCurrentDeviceUUID();
    if (model == QLatin1String("Orvane[Q09K]") || model == QLatin1String("UW-482"))
        view->setSwitchLeftRightWidgetHidden(false);
    else if (model == QLatin1String("Q29") || model == QLatin1String("Orvane[Q57K]"))
        view->setSwitchLeftRightWidgetHidden(true);
}

} // namespace

// m_parentWidget is kept so paintL6202LPanel can centre its band in the parent's width.
OVActionCanvasWidget::OVActionCanvasWidget(QWidget *parent)
    : QWidget(parent), m_parentWidget(parent)
{
    // The player is created without a Qt parent, so the destructor releases it itself.
    m_mainPlayer = new MediaPlayer(nullptr);
    connectMainPlayer();

    auto *mainLayout = new QVBoxLayout;
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setAlignment(Qt::AlignCenter);
    // Only one edition gets the logo row above the views.
    if (OVCoreConfiguration::getSoftwareUUID() == QLatin1String("Cadmira"))
        buildLogoRow(mainLayout);
    m_viewLayout = new QVBoxLayout;
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewLayout->setSpacing(0);
    m_viewLayout->setAlignment(Qt::AlignCenter);
    // Stretch factor 1 gives the views all spare height, while the logo row keeps its fixed
    // height.
    mainLayout->addLayout(m_viewLayout, 1);
    setLayout(mainLayout);

    applyEditionStyleSheet();
    // Filtering its own events lets eventFilter see mouse presses on the canvas itself.
    installEventFilter(this);
}

OVActionCanvasWidget::~OVActionCanvasWidget()
{
    // The players are released with deleteLater, so the event loop destroys them after this
    // destructor returns; the device connections are closed after that.
    m_mainPlayer->deleteLater();
    m_mainPlayer = nullptr;
    for (MediaPlayer *player : std::as_const(m_overlappingPlayers))
        player->deleteLater();
    m_overlappingPlayers.clear();
    closeAllDeviceConnected();
}

void OVActionCanvasWidget::connectMainPlayer()
{
    connect(m_mainPlayer, &MediaPlayer::sigStartPlaying, this, &OVActionCanvasWidget::startPlaying);
    connect(m_mainPlayer, &MediaPlayer::sigStopPlaying, this, &OVActionCanvasWidget::stopPlaying);
}

void OVActionCanvasWidget::buildLogoRow(QVBoxLayout *mainLayout)
{
    // The layout margins put 18 pixels above the logo, and the two stretches centre it; the label
    // scales the image to its own size.
    auto *logoWidget = new QWidget(this);
    logoWidget->setObjectName(QStringLiteral("logoDisplayWidget"));
    logoWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *logoLabel = new QLabel(logoWidget);
    logoLabel->setObjectName(QStringLiteral("logoDisplayLabel"));
    logoLabel->setScaledContents(true);
    logoLabel->setAlignment(Qt::AlignCenter);
    logoLabel->setPixmap(QPixmap(QDir::toNativeSeparators(
        OVLibrary::resourcePath(QStringLiteral("CoreConfiguration/LogoImage.png")))));
    auto *row = new QHBoxLayout(logoWidget);
    row->setContentsMargins(0, 18, 0, 0);
    row->addStretch();
    row->addWidget(logoLabel);
    row->addStretch();
    mainLayout->addWidget(logoWidget);
}

void OVActionCanvasWidget::applyEditionStyleSheet()
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    QString resource = QStringLiteral(":/qss/ActionCanvasWidget.qss");
    // Two editions load a sheet named after themselves, e.g. ":/qss/ActionCanvasWidget_X.qss" for
    // edition X; every other edition shares the plain sheet. A sheet that cannot be opened leaves
    // the style untouched.
    if (edition == QLatin1String("KRAVON_DECK") || edition == QLatin1String("Cadmira"))
        resource = QStringLiteral(":/qss/ActionCanvasWidget_%1.qss").arg(edition);
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(file.readAll()));
}

OVDeviceDisplayWidget *OVActionCanvasWidget::createDeviceWidget(const QString &deviceModel,
                                                                const QString &serialNumber)
{
    // Returns nullptr without creating anything for a model with no direction. A new view is added
    // to the layout and to m_views but is not shown here; showOrCreateView shows it.
    const int direction = displayDirectionOf(deviceModel);
    if (direction < 0)
        return nullptr;
    auto *view = new OVDeviceDisplayWidget(deviceModel, serialNumber, this);
    view->initWidget(deviceModel, OVDeviceDisplayWidget::DisplayDirection(direction));
    applyModeSwitchRule(view);
    m_viewLayout->addWidget(view);
    m_views.append(view);
    connectView(view);
    connectSlotsOf(view);
    emit sigConnectActionCanvasLabelSignal(view->getActionCanvasLabelList());
    return view;
}

void OVActionCanvasWidget::connectView(OVDeviceDisplayWidget *view)
{
    connect(view, &OVDeviceDisplayWidget::sigPrintLog, this, &OVActionCanvasWidget::sigPrintLog);
    connect(view, &OVDeviceDisplayWidget::sigSoftwareNotification, this,
            [this](OVDevice *device, const QString &text) {
                if (m_currentView && m_currentView->getCurrentDevice() == device)
                    emit sigDeviceDisconnectNotification(device, text);
            });
    connect(view, &OVDeviceDisplayWidget::sigWriteThreadHasStarted, this,
            &OVActionCanvasWidget::onUsbDeviceConnected);
    connect(view, &OVDeviceDisplayWidget::sigPageSent, this, &OVActionCanvasWidget::sigPageSent);
    connect(view, &OVDeviceDisplayWidget::sigClosedHidDeviceConnection, this,
            &OVActionCanvasWidget::onUsbDeviceDisconnected);
    connect(view, &OVDeviceDisplayWidget::sigHandleKeyEvents, this,
            &OVActionCanvasWidget::handleKeyEvents);
    connect(view, &OVDeviceDisplayWidget::sigUpdateActionStatus, this,
            &OVActionCanvasWidget::updateSomeActionStatus);
    connect(view, &OVDeviceDisplayWidget::sigSelectScene, this,
            &OVActionCanvasWidget::sigSelectScene);
    connect(view, &OVDeviceDisplayWidget::sigCreateScene, this,
            &OVActionCanvasWidget::sigCreateScene);
    connect(view, &OVDeviceDisplayWidget::sigRemoveScene, this,
            &OVActionCanvasWidget::sigRemoveScene);
    connect(view, &OVDeviceDisplayWidget::sigRenameScene, this,
            &OVActionCanvasWidget::sigRenameScene);
}

// The default, previous and next profile switches come from key events
// (ovactioncanvaswidget_keyevents.cpp); a key slot asks only for a profile.
void OVActionCanvasWidget::connectSlotsOf(OVDeviceDisplayWidget *view)
{
    const QList<OVActionCanvasLabel *> slotList = view->getActionCanvasLabelList();
    // Slots are connected once, when their view is created; a view created later gets its slots
    // connected at that time.
    for (OVActionCanvasLabel *slot : slotList) {
        connect(slot, &OVActionCanvasLabel::sigSwitchProfile, this,
                &OVActionCanvasWidget::sigSwitchProfile);
        connect(slot, &OVActionCanvasLabel::sigStartAudioPlay, this,
                &OVActionCanvasWidget::startAudioPlay);
        connect(slot, &OVActionCanvasLabel::sigAdjustAudioPlayVolume, this,
                &OVActionCanvasWidget::adjustAudioPlayVolume);
        connect(slot, &OVActionCanvasLabel::sigStopAudioPlay, this,
                &OVActionCanvasWidget::stopAudioPlay);
        connect(slot, &OVActionCanvasLabel::sigUpdateDeviceBrightnessDisplay, this,
                &OVActionCanvasWidget::onUpdateDeviceBrightnessDisplay);
    }
}

OVDeviceDisplayWidget *OVActionCanvasWidget::showOrCreateView(const QString &deviceModel,
                                                              const QString &serialNumber)
{
    // One pass shows the first view matching both model and serial and hides every other view, so
    // at most one view is visible. If none matches, all views end up hidden and a new one is
    // created and shown. When the model has no direction, nullptr is returned and every view stays
    // hidden.
    OVDeviceDisplayWidget *shown = nullptr;
    for (OVDeviceDisplayWidget *view : std::as_const(m_views)) {
        if (!shown && view->getCurrentDeviceUUID() == deviceModel
            && view->getCurrentDeviceSerialNumber() == serialNumber) {
            applyModeSwitchRule(view);
            view->show();
            shown = view;
        } else {
            view->hide();
        }
    }
    if (shown)
        return shown;
    shown = createDeviceWidget(deviceModel, serialNumber);
    if (shown)
        shown->show();
    return shown;
}

void OVActionCanvasWidget::updateCurrentWidgetDisplay(const QString &deviceModel,
                                                      const QString &serialNumber, bool initPage)
{
    // The mutex orders view switches against updateDisplayWidgetData, so a page is not initialised
    // while m_currentView is being replaced.
    QMutexLocker locker(&m_viewSwitchMutex);
    m_currentView = showOrCreateView(deviceModel, serialNumber);
    // m_currentView is null when the model cannot have a view, and page setup is then skipped.
    if (initPage && m_currentView)
        m_currentView->initPageWidget();
}

void OVActionCanvasWidget::updateDisplayWidgetData(const QString &deviceModel,
                                                   const QString &serialNumber)
{
    QMutexLocker locker(&m_viewSwitchMutex);
    // Re-initialises a view's pages without showing it; an unknown model and serial pair does
    // nothing.
    if (OVDeviceDisplayWidget *view = viewOf(deviceModel, serialNumber))
        view->initPageWidget();
}

OVDeviceDisplayWidget *OVActionCanvasWidget::viewOf(const QString &deviceModel,
                                                    const QString &serialNumber) const
{
    // The first view whose model and serial both match wins.
    for (OVDeviceDisplayWidget *view : m_views) {
        if (view->getCurrentDeviceUUID() == deviceModel
            && view->getCurrentDeviceSerialNumber() == serialNumber)
            return view;
    }
    return nullptr;
}

OVDeviceDisplayWidget *OVActionCanvasWidget::viewOf(OVDevice *device) const
{
    for (OVDeviceDisplayWidget *view : m_views) {
        // A null device matches nothing, not even a view whose device is null.
        if (device && view->getCurrentDevice() == device)
            return view;
    }
    return nullptr;
}

QList<OVActionCanvasLabel *> OVActionCanvasWidget::getCurrentDisplayActionCanvasLabel() const
{
    return m_currentView ? m_currentView->getActionCanvasLabelList()
                         : QList<OVActionCanvasLabel *>();
}

QList<OVActionCanvasLabel *> OVActionCanvasWidget::getAllActionCanvasLabel() const
{
    QList<OVActionCanvasLabel *> all;
    for (OVDeviceDisplayWidget *view : m_views)
        all += view->getActionCanvasLabelList();
    return all;
}

QList<OVActionCanvasLabel *>
OVActionCanvasWidget::getDeviceActionCanvasLabel(const QString &deviceModel,
                                                 const QString &serialNumber) const
{
    const OVDeviceDisplayWidget *view = viewOf(deviceModel, serialNumber);
    return view ? view->getActionCanvasLabelList() : QList<OVActionCanvasLabel *>();
}

OVDevice *OVActionCanvasWidget::getDevice(const QString &deviceModel,
                                          const QString &serialNumber) const
{
    const OVDeviceDisplayWidget *view = viewOf(deviceModel, serialNumber);
    return view ? view->getCurrentDevice() : nullptr;
}

void OVActionCanvasWidget::disableSendImage()
{
    setSendImageStateOfAll(OVActionCanvasLabel::SendImageDisabled);
}

void OVActionCanvasWidget::enableSendImage()
{
    setSendImageStateOfAll(OVActionCanvasLabel::SendImageEnabled);
}

void OVActionCanvasWidget::setSendImageStateOfAll(OVActionCanvasLabel::SendImageState state)
{
    // Reaches the slots of every view, hidden ones included.
    const QList<OVActionCanvasLabel *> all = getAllActionCanvasLabel();
    for (OVActionCanvasLabel *slot : all)
        slot->setSendImageState(state);
}

void OVActionCanvasWidget::resetActionCanvasLabelClickState()
{
    const QList<OVActionCanvasLabel *> shown = getCurrentDisplayActionCanvasLabel();
    // Only the first slot in click style is released and asked to show the selection tips; the
    // loop stops there.
    for (OVActionCanvasLabel *slot : shown) {
        if (slot->isOnClickStyles()) {
            slot->changeToReleaseStyles();
            emit slot->sigShowSelectActionTipsWidget();
            return;
        }
    }
}

void OVActionCanvasWidget::onUpdateDeviceBrightnessDisplay()
{
    if (!m_currentView)
        return;
    // Reads the brightness of the current view's device. For example, 60 becomes the text "60%" on
    // every knob slot bound to the built-in brightness action, and each such slot redraws and
    // sends its image.
    const int brightness = m_currentView->getCurrentDevice()->getCurrentBrightness();
    const QList<OVActionCanvasLabel *> shown = m_currentView->getActionCanvasLabelList();
    for (OVActionCanvasLabel *slot : shown) {
        if (slot->getController() == QLatin1String("Knob")
            && slot->getActionUUID() == OVBuiltInActions::kDeviceBrightness) {
            slot->setTmpDisplayString(QStringLiteral("%1%").arg(brightness));
            slot->updateThisPixmap();
            slot->sendThisPixmap();
        }
    }
}

bool OVActionCanvasWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the empty area lets go of the selected key.
    if (watched == this && event->type() == QEvent::MouseButtonPress)
        resetActionCanvasLabelClickState();
    // The event is never consumed: QObject's default filter returns false, so normal handling
    // continues.
    return QObject::eventFilter(watched, event);
}

void OVActionCanvasWidget::paintEvent(QPaintEvent *event)
{
    // The choice follows the globally current device, not m_currentView.
    if (Utilities::getCurrentDevice() != kL6202L) {
        // Lets the style sheet's background show on a plain QWidget subclass.
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    } else {
        paintL6202LPanel();
    }
    QWidget::paintEvent(event);
}

// The L6202L's screen sits on a fixed 980-pixel-wide band centred in the
// main window, 100 pixels in from the band's left edge.
void OVActionCanvasWidget::paintL6202LPanel()
{
    // Example: a parent 1200 pixels wide gives (1200 - 980) / 2 + 100 = 210. With no parent, the
    // panel starts at x = 100.
    const int x = m_parentWidget ? (m_parentWidget->width() - 980) / 2 + 100 : 100;
    // Fixes the widget's height at 400 pixels while this model is painted; the 480 x 320 screen
    // drawn below fits inside it.
    setMinimumHeight(400);
    setMaximumHeight(400);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(QStringLiteral("#575A5F")));
    // The corner radius of 20 is in absolute pixels, not a percentage of the rectangle.
    painter.drawRoundedRect(QRect(x, 0, 480, 320), 20, 20, Qt::AbsoluteSize);
}

void OVActionCanvasWidget::resizeEvent(QResizeEvent *event)
{
    // Only forwards to QWidget; the panel's position is recomputed from the parent's width on
    // every paint instead.
    QWidget::resizeEvent(event);
}
