#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// An output's new state, read from the response data of a message text.
class OBSOutputStateChanged
{
public:
    explicit OBSOutputStateChanged(const QString &messageText = QString());

    bool outputActive() const;
    QString outputPath() const;
    QString outputState() const;

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSOutputStateChanged)
