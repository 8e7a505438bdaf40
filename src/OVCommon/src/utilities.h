#pragma once

#include <QString>
#include <QStringList>

// Static helpers every layer calls. The implementation is split by topic
// over utilities*.cpp files.
class Utilities
{
public:
    // ---- Model capability lists (utilities_capabilities.cpp) ----
    static bool isSupportDisplayLogoAfterUpload(const QString &deviceId);
    static QStringList getSupportAdjustBrightnessDevices();
    static QStringList getSupportGetDeviceVersionDevices();
    static QStringList getSupportPagesDevices();
    static bool isSoftwareSupportDevice(const QString &deviceId);
    static bool isSoftwareSupportDevice(int vid, int pid);
    static bool isLampControlDevice(int vid, int pid);
};
