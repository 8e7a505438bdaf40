/*
 * A value type that wraps one input's JSON object. Q_DECLARE_METATYPE lets it be carried in a
 * QVariant and passed through queued signals.
 */
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// One OBS input: an element of GetInputList's "inputs" or the event data of
// InputCreated.
class OBSInput
{
public:
    // The default is an empty object, so every getter returns its type's default.
    explicit OBSInput(const QJsonObject &data = QJsonObject());

    void setInputData(const QJsonObject &data);
    QJsonObject getInputData() const;

    QJsonObject defaultInputSettings() const;
    void setDefaultInputSettings(const QJsonObject &settings);
    QJsonObject inputSettings() const;
    void setInputSettings(const QJsonObject &settings);
    bool inputMuted() const;
    void setInputMuted(bool muted);
    QString inputName() const;
    void setInputName(const QString &name);
    QString inputKind() const;
    void setInputKind(const QString &kind);
    QString unversionedInputKind() const;
    void setUnversionedInputKind(const QString &kind);

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSInput)
