#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// The profiles of OBS Studio: the response data of GetProfileList.
class OBSProfile
{
public:
    explicit OBSProfile(const QString &messageText = QString());

    QString currentProfileName() const;
    QList<QString> profiles() const;

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSProfile)
