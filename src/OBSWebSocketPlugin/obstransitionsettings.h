#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// One scene transition: an element of GetSceneTransitionList's "transitions"
// or the response data of GetCurrentSceneTransition.
class OBSTransitionSettings
{
public:
    explicit OBSTransitionSettings(const QJsonObject &data = QJsonObject());

    QString transitionName() const;
    int transitionDuration() const;
    QString transitionKind() const;
    bool transitionFixed() const;
    bool transitionConfigurable() const;
    QJsonObject transitionSettings() const;

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSTransitionSettings)
