/*
 * Splits an obs-websocket message text by parsing its UTF-8 JSON on each call. Text that does not
 * parse, or is not an object, gives an empty object.
 */
#include "OBSWebSocketPlugin/obsmessage.h"

#include <QJsonDocument>

namespace {

QJsonObject messageObject(const QString &messageText)
{
    return QJsonDocument::fromJson(messageText.toUtf8()).object();
}

} // namespace

QJsonObject obsMessageData(const QString &messageText)
{
    return messageObject(messageText).value(QLatin1String("d")).toObject();
}

QJsonObject obsResponseData(const QString &messageText)
{
    return obsMessageData(messageText).value(QLatin1String("responseData")).toObject();
}

quint8 obsMessageOpCode(const QString &messageText)
{
    const QJsonValue op = messageObject(messageText).value(QLatin1String("op"));
    // A fraction is dropped before masking. For example, op 261 gives 261 & 0xFF = 5.
    return op.isDouble() ? quint8(qint64(op.toDouble()) & 0xFF) : 0;
}
