// Arbitrary text as a frame from an obs-websocket server: the message
// functions, the value classes and the client's receive path (Hello,
// Identified, events and answers) must neither crash nor hang.
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include "OBSWebSocketPlugin/obsinput.h"
#include "OBSWebSocketPlugin/obsmessage.h"
#include "OBSWebSocketPlugin/obsoutputstatus.h"
#include "OBSWebSocketPlugin/obsscenes.h"
#include "OBSWebSocketPlugin/obsstats.h"
#include "OBSWebSocketPlugin/obstransition.h"
#include "OBSWebSocketPlugin/obsversion.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"

namespace {

OBSWebSocketClient &client()
{
    static int argc = 1;
    static char name[] = "fuzz_obsframes";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static OBSWebSocketClient instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    obsMessageData(text);
    obsMessageOpCode(text);
    const QJsonObject response = obsResponseData(text);
    OBSScenes scenes(text);
    scenes.insertSceneItem(scenes.currentProgramSceneName(), OBSSceneItem(response));
    scenes.removeSceneItem(scenes.currentProgramSceneName(), scenes.currentPreviewSceneName());
    OBSStats(text).cpuUsage();
    OBSVersion(text).availableRequests();
    OBSOutputStatus(text).outputBytes();
    OBSTransition(text).transitions();
    OBSInput(response).inputSettings();
    // The socket is not connected: a Hello is refused, everything else is read.
    QMetaObject::invokeMethod(&client(), "onTextMessage", Qt::DirectConnection, Q_ARG(QString, text));
    return 0;
}
