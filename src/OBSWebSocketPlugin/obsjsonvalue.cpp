/*
 * Typed reads of one key of a JSON object. Each read fetches the value with a Latin-1 key and then
 * converts it, falling back to the type's default.
 */
#include "OBSWebSocketPlugin/obsjsonvalue.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace OBSJsonValue {

namespace {

QJsonValue valueOf(const QJsonObject &data, const char *key)
{
    return data.value(QLatin1String(key));
}

} // namespace

bool toBool(const QJsonObject &data, const char *key)
{
    return valueOf(data, key).toBool();
}

int toInt(const QJsonObject &data, const char *key)
{
    const QJsonValue value = valueOf(data, key);
    // Any value that is not a number, including a numeric string such as "5", reads as 0.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // For example, 2.5 truncates to 2, which is not equal, so it reads as 0. 3e9 is above the int
    // maximum, so it also reads as 0. NaN fails the equality test and infinity fails the range
    // test, so both read as 0.
    const bool whole = std::trunc(number) == number;
    const bool inRange = number >= double(std::numeric_limits<int>::min())
                         && number <= double(std::numeric_limits<int>::max());
    return whole && inRange ? int(number) : 0;
}

double toDouble(const QJsonObject &data, const char *key)
{
    return valueOf(data, key).toDouble();
}

QString toText(const QJsonObject &data, const char *key)
{
    return valueOf(data, key).toString();
}

QJsonObject toObject(const QJsonObject &data, const char *key)
{
    return valueOf(data, key).toObject();
}

QJsonArray toArray(const QJsonObject &data, const char *key)
{
    return valueOf(data, key).toArray();
}

QList<QString> toTextList(const QJsonObject &data, const char *key)
{
    QList<QString> texts;
    // An element that is not text gives an empty entry, so the list keeps one entry per array
    // element.
    for (const QJsonValue &element : toArray(data, key))
        texts.append(element.toString());
    return texts;
}

} // namespace OBSJsonValue
