#pragma once

#include <QJsonObject>
#include <QLatin1String>
#include <QString>
#include <QStringView>

// Writes compact JSON text member by member into one string. Written in
// key order, an object comes out as QJsonDocument::toJson(Compact) writes
// the same QJsonObject (which keeps its keys sorted), byte for byte.
// Events go to plugins on every key press: building a QJsonObject and
// writing it out cost several times the send itself.
class OVJsonTextWriter
{
public:
    OVJsonTextWriter();

    OVJsonTextWriter &beginObject();
    OVJsonTextWriter &endObject();
    // The name of the next member; the caller keeps names in key order.
    OVJsonTextWriter &key(QLatin1String name);
    OVJsonTextWriter &string(QStringView text);
    OVJsonTextWriter &number(int number);
    OVJsonTextWriter &boolean(bool flag);
    OVJsonTextWriter &object(const QJsonObject &object);
    // A value already written as compact JSON text (see compactText()).
    OVJsonTextWriter &json(QStringView compactJson);

    // What object() writes for an object.
    static QString compactText(const QJsonObject &object);

    const QString &text() const { return m_text; }

private:
    void valueWritten() { m_afterMember = true; }

    QString m_text;
    // A member was written at this level: the next name needs a comma.
    bool m_afterMember = false;
};
