#pragma once

#include <QJsonObject>
#include <QMetaType>

// The transform of a scene item (position, scale, crop, bounds), kept whole
// as OBS Studio sent it.
class OBSSceneItemTransformInfo
{
public:
    explicit OBSSceneItemTransformInfo(const QJsonObject &data = QJsonObject());

    void setSceneItemTransformData(const QJsonObject &data);
    QJsonObject getSceneItemTransformData() const;

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSSceneItemTransformInfo)
