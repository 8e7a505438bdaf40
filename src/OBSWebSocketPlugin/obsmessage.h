#pragma once

#include <QJsonObject>
#include <QString>

// The parts of an obs-websocket message text: {"op": <code>, "d": {...}}.
// A text that is no such message gives empty objects and op code 0.

// The message data, "d".
QJsonObject obsMessageData(const QString &messageText);
// The "responseData" inside "d" of a request response.
QJsonObject obsResponseData(const QString &messageText);
// The op code, "op", kept to its low 8 bits; 0 when missing or not a number.
quint8 obsMessageOpCode(const QString &messageText);
