#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Typed reads of one key of an obs-websocket JSON object. The server is a
// network peer: a missing key or a value of another type reads as the type's
// default (false, 0, 0.0, empty text, object or array), never as an error.
namespace OBSJsonValue {

bool toBool(const QJsonObject &data, const char *key);
// 0 also for a number with a fraction or outside the 32-bit signed range,
// so that a counter too large for an int never reads as a wrapped value.
int toInt(const QJsonObject &data, const char *key);
double toDouble(const QJsonObject &data, const char *key);
QString toText(const QJsonObject &data, const char *key);
QJsonObject toObject(const QJsonObject &data, const char *key);
QJsonArray toArray(const QJsonObject &data, const char *key);
// One entry per array element; an element that is no text gives an empty entry.
QList<QString> toTextList(const QJsonObject &data, const char *key);

// One Item per array element, each made from the element as an object (an
// element that is no object gives an Item of empty data).
template <typename Item>
QList<Item> toItemList(const QJsonObject &data, const char *key)
{
    QList<Item> items;
    for (const QJsonValue &element : toArray(data, key))
        items.append(Item(element.toObject()));
    return items;
}

} // namespace OBSJsonValue
