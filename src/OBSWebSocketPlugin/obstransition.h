#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include "OBSWebSocketPlugin/obstransitionsettings.h"

// The scene transitions of OBS Studio: the response data of
// GetSceneTransitionList.
class OBSTransition
{
public:
    explicit OBSTransition(const QString &messageText = QString());

    QString currentSceneTransitionName() const;
    QString currentSceneTransitionKind() const;
    // One entry per element of "transitions"; a non-object element gives empty settings.
    QList<OBSTransitionSettings> transitions() const;

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSTransition)
