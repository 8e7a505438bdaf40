#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

// The edition the program was built as, and the device models it knows.
// Static functions only: every call reads the edition's core configuration
// resource anew, nothing is cached.
class OVCoreConfiguration
{
public:
    OVCoreConfiguration() {}

    // Edition configuration.
    static QString getCoreConfigurationFilePath();
    static QString getSoftwareUUID();
    static QStringList getSupportDevice();
    static QString getSupportedDefaultDevice();
    static QStringList getHiddenDevices();
    static bool isSupportThisDevice(const QString &displayName);
    static QString getSoftwareName();
    static QString getCategory();
    static QString getSoftwareIcon();
    static QString getSoftwareIcon_Windows();
    static QString getSoftwareIcon_Mac();
    static QString getSplashImage_Windows();
    static QString getSplashImage_Mac();
    static QString getSplashCentreText();
    static bool getSplashDrawTextEnableFlags();
    static QString getStoreDiscoverCustomParameter();
    static QString getUpdateInformationUrl_Windows();
    static QString getUpdateInformationUrl_Mac();
    static QString getFirmwareInformationUrl();

    // Device-model registry.
    static QString getDeviceByVidPid(int vid, int pid);
    // (vendor id, product id) of every USB keypad model the edition supports
    // and of the lamp accessory: what the program opens. No repeats.
    static QList<QPair<int, int>> getSupportedUsbIds();
    static QString getDeviceInfoName(QString deviceId);
    static QString getDeviceByDeviceInfoName(const QString &displayName);
    static QSize getDeviceInfoSize(QString deviceId);
    static QJsonObject getDeviceInfo(QString deviceId);
    // The widest and the tallest key image, knob and information slots
    // included, of the models the edition supports; 0 x 0 when it has none.
    static QSize getLargestKeyImageSize();

    // Device selector list (ovcoreconfiguration_displaylist.cpp): display names kept in the
    // edition's table of DataCache.db, brought up to date on every read.
    static QStringList getDisplayDeviceList();
    // True when the name was missing and has been added.
    static bool updateDisplayDeviceList(const QString &displayName);

    // The build id fixed at build time (ORVANE_BUILD_ID), unless a test
    // selected another edition with overrideBuildIdForTesting().
    static QString getBuildId();
    // Test seam: selects the edition by build id; an empty id restores the
    // built one. Not for use by the application.
    static void overrideBuildIdForTesting(const QString &buildId);
};
