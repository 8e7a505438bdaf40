#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// The volume of an input: the response data of GetInputVolume.
class OBSVolumeInfo
{
public:
    explicit OBSVolumeInfo(const QString &messageText = QString());

    double inputVolumeMul() const;
    double inputVolumeDb() const;

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSVolumeInfo)
