#pragma once

#include <QListWidgetItem>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "OVCommon/src/ovregisteredinstance.h"
#include "ovlibrary/ovlibrarytypes.h"

class OVDevice;
struct ImageStruct;
class QPixmap;
class OVDeviceAddress;
class OVProfileConfigurator;
class OVProfileEditor;
class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class Updater;

// The settings window: General (version, updates, language, data folder,
// reset), Device (the current keypad's settings), Scene (profile editor and
// application binding), Plugins and DeviceAddress pages, one shown at a time.
class OVSetting : public QWidget, private OVRegisteredInstance<OVSetting>
{
    Q_OBJECT
public:
    enum Page { GeneralPage, DevicePage, ScenePage, PluginsPage, DeviceAddressPage, PageCount };

    explicit OVSetting(QWidget *parent = nullptr);
    ~OVSetting() override;
    // The settings window constructed last, or null once it is gone.
    static OVSetting *GetInstance() { return registered(); }

    OVProfileEditor *profileEditor() const { return m_profileEditor; }
    OVProfileConfigurator *profileConfigurator() const { return m_profileConfigurator; }
    OVDeviceAddress *deviceAddress() const { return m_deviceAddress; }
    Updater *updater() const { return m_updater; }
    QToolButton *pageButton(Page page) const { return m_pageButtons[page]; }
    QWidget *page(Page page) const { return m_pages[page]; }
    OVDevice *currentDevice() const;

    void setCurrentDevice(OVDevice *device);
    // Fits the Device, Plugins and DeviceAddress pages to the model; empty
    // means the model saved as current.
    void updateDisplay(QString model);
    void closeUpdateWindow();
    void checkForUpdatesInBackground();

    // Rotation box index and angle in degrees; screen-off box index and
    // milliseconds. Out-of-table values fall back to "Default" and
    // "FollowSystem".
    static int getRotateIndex();
    static int getRotateAngle(int index);
    static int getDefaultScreenOffTimeIndex();
    static qint64 getScreenOffTime(int index);
    // The boot logo's width and height on the model; empty when the model
    // takes none.
    static QSize bootLogoResolution(const QString &model);
    // The language names the edition offers, in index order, and the index
    // shown when the saved one is out of range.
    static QStringList languageNames(const QString &edition);
    // Installs a dropped plugin folder ("….ovPlugin") or archive
    // ("….ovPlugin.zip") into the plugins folder and asks for it to be
    // loaded; other paths are ignored.
    void importPlugin(const QString &path);
    static int fallbackLanguageIndex(const QString &edition);
    // The look of the combo boxes of the settings and screensaver windows:
    // 30 high, at most 10 visible items, a frameless translucent popup.
    static void setUpComboBox(QComboBox *box, const QString &styleSheet);

public slots:
    void initEditProfileWidget(const QString &device);
    // isRemove true: asks, then drops the profile's entry; false: appends
    // and selects one.
    void updateProfileEditWidgetDisplay(const ProfileInformation &profileInformation, bool isRemove);
    void renameProfile(const ProfileInformation &newProfileInformation);
    // A scene renamed on the page bar: the editor records the name, then
    // its row shows it.
    void renameScene(QListWidgetItem *item, const QString &name);
    // Shows the window on the Scene page.
    void openEditProfileWidget();
    void updateSerialNumberDisplay(const QString &serialNumber);
    void updateFirmwareVersionDisplay(const QString &firmwareVersion);
    void updateDeviceBrightnessDisplay(int deviceBrightness);

signals:
    void sigRestartApplication();
    void sigResetApplicationData();
    // The downloaded installer has been started.
    void sigStartInstallNewVersion();
    void sigShowDebuggerWindow();
    void sigPrintLog(const QString &logText);
    void sigProfileItemPositionChanged(int oldIndex, int newIndex);
    void sigCreateProfile();
    void sigProfileAppIdentifierChanged(const ProfileInformation &newProfileInformation);
    void sigRenameProfile(const ProfileInformation &newProfileInformation);
    void sigRemoveProfile(const ProfileInformation &profileInformation, bool isLastProfile);
    // The editor's rows were renamed in place or one was removed.
    void sigProfileRowsChanged();
    void sigShowUploadProgressDialog(const QString &deviceUUID, const QString &deviceSerialNumber);
    void sigUpdateActionList(const QString &pluginFolderName, const QString &pluginsFolder,
                             bool enabled);
    void sigUpdateDeviceBrightnessDisplay();
    void sigDisplayAngleChanged(OVDevice *tmpDevice);
    void sigLoadPlugin(const QString &pluginFolderName, const QString &parentFolder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void onToolButtonClicked();
    void checkForUpdates();
    void updateFirmware();
    void onRotateAngleChanged(int angleIndex);
    void onScreenOffTimeChanged(qint64 time);
    void switchLanguage(int index);
    void bootUpItemClicked(QTreeWidgetItem *item, int column);
    void clickLargeIconCheckBox(bool checked);
    void openCacheFolder();
    void resetApplicationData();
    void changedLogo();
    void clickEnableOBSPluginCheckBox(bool checked);

private:
    static QString translated(const char *key, const QString &defaultText);
    // The look of the pages that hold push buttons and check boxes.
    static QString buttonPageStyleSheet();
    // A horizontal row without margins for one setting.
    static QHBoxLayout *settingRow(std::initializer_list<QWidget *> widgets);
    static QLabel *rowLabel(const QString &text, Qt::Alignment alignment = {});
    static QPushButton *rowButton(const QString &text);
    // Centres a column of settings on the page between two stretches.
    static void centreColumn(QWidget *page, QVBoxLayout *column);

    void buildPageButtons(QLayout *row);
    QWidget *buildGeneralPage();
    QWidget *buildDevicePage();
    QWidget *buildScenePage();
    QWidget *buildPluginsPage();
    QWidget *buildDeviceAddressPage();
    void buildLanguageBox();
    void buildBootUpList();
    void buildBrightnessSlider();
    void showPage(Page page);
    void hidePageButton(Page page);
    void onBrightnessSliderAction(int action);
    void showDeviceBrightness(const QString &model);
    QString chooseBootLogo(bool animated);
    void uploadStillLogo(OVDevice *device, const QString &model, const QString &path,
                         const QPixmap &picture);
    void uploadAnimatedLogo(OVDevice *device, const QString &model, const QString &path,
                            const QPixmap &picture);
    void refuseBootLogo(OVDevice *device, const QString &text);
    void queueBootLogo(OVDevice *device, const QString &model, const ImageStruct &record);
    bool filterPluginDrop(QEvent *event);
    void unpackPluginArchive(const QString &archive);
    void placeUnpackedPlugin(const QString &staging);
    void installImportedPlugin(const QString &name, const QString &destination);

    Updater *m_updater = nullptr;
    QString m_comboBoxStyleSheet;
    QString m_scrollAreaStyleSheet;
    QString m_sliderStyleSheet;
    QButtonGroup *m_pageButtonGroup = nullptr;
    QToolButton *m_pageButtons[PageCount] = {};
    QWidget *m_pages[PageCount] = {};

    // General page.
    QLabel *m_versionLabel = nullptr;
    QComboBox *m_languageBox = nullptr;
    QTreeWidget *m_bootUpList = nullptr;

    // Device page.
    QLabel *m_serialNumberLabel = nullptr;
    QList<QWidget *> m_firmwareRow;
    QLabel *m_rotateLabel = nullptr;
    QComboBox *m_rotateBox = nullptr;
    QComboBox *m_screenOffBox = nullptr;
    QLabel *m_brightnessLabel = nullptr;
    QSlider *m_brightnessSlider = nullptr;
    QCheckBox *m_largeIconBox = nullptr;
    QPushButton *m_bootLogoButton = nullptr;

    // Scene and DeviceAddress pages.
    OVProfileEditor *m_profileEditor = nullptr;
    OVProfileConfigurator *m_profileConfigurator = nullptr;
    OVDeviceAddress *m_deviceAddress = nullptr;
    bool m_runningApplicationsListed = false;

    // Plugins page. Dropping plugins onto the page stays off: nothing in the
    // program turns this on.
    QLabel *m_importPluginTips = nullptr;
    QCheckBox *m_obsPluginBox = nullptr;
    bool m_dropImportEnabled = false;

    // Held as a QObject so this header needs no device declaration; gone
    // with the device.
    QPointer<QObject> m_device;
};
