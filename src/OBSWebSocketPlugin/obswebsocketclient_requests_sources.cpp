/*
 * Builds the source requests, including two screenshot requests whose size and quality keys are
 * optional. The anonymous-namespace helper insertUnless adds an int under a key unless told to
 * leave it out, and each screenshot method makes that choice per key with its own sentinel test.
 * All methods return sendRequest's QString unchanged.
 */
#include "OBSWebSocketPlugin/obswebsocketclient.h"

namespace {

// The size and quality are optional for OBS; a key left out means
// "as the source is" or "the format's default".
void insertUnless(QJsonObject &requestData, const char *key, int value, bool leaveOut)
{
    // The key is inserted only when leaveOut is false, and insert replaces any value already
    // stored under the same key.
    if (!leaveOut)
        requestData.insert(QLatin1String(key), value);
}

} // namespace

QString OBSWebSocketClient::getSourceActive(QString sourceName, const QString &requestId)
{
    return sendRequest("GetSourceActive", {{"sourceName", sourceName}}, requestId);
}

QString OBSWebSocketClient::getSourceScreenshot(QString sourceName, QString imageFormat,
                                                int imageWidth, int imageHeight,
                                                int imageCompressionQuality,
                                                const QString &requestId)
{
    QJsonObject requestData{{"sourceName", sourceName}, {"imageFormat", imageFormat}};
    // Any negative value leaves its key out here, so a width of -1 or -100 is dropped while 0 is
    // sent.
    insertUnless(requestData, "imageWidth", imageWidth, imageWidth < 0);
    insertUnless(requestData, "imageHeight", imageHeight, imageHeight < 0);
    insertUnless(requestData, "imageCompressionQuality", imageCompressionQuality,
                 imageCompressionQuality < 0);
    return sendRequest("GetSourceScreenshot", requestData, requestId);
}

// Only -1 means "leave out" here; other values go to OBS to judge.
QString OBSWebSocketClient::saveSourceScreenshot(const QString &sourceName,
                                                 const QString &imageFormat,
                                                 const QString &imageFilePath, int imageWidth,
                                                 int imageHeight, int imageCompressionQuality,
                                                 const QString &requestId)
{
    QJsonObject requestData{{"sourceName", sourceName},
                            {"imageFormat", imageFormat},
                            {"imageFilePath", imageFilePath}};
    // With the == -1 test, a width of -2 is still sent, whereas getSourceScreenshot would drop it.
    insertUnless(requestData, "imageWidth", imageWidth, imageWidth == -1);
    insertUnless(requestData, "imageHeight", imageHeight, imageHeight == -1);
    insertUnless(requestData, "imageCompressionQuality", imageCompressionQuality,
                 imageCompressionQuality == -1);
    return sendRequest("SaveSourceScreenshot", requestData, requestId);
}
