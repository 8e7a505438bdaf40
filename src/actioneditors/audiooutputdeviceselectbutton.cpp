#include "audiooutputdeviceselectbutton.h"

#include <QList>
#include <QMediaDevices>

QAudioDevice AudioOutputDeviceSelectButton::findAudioOutputDeviceByName(const QString &name)
{
    const QAudioDevice defaultOutput = QMediaDevices::defaultAudioOutput();
    if (defaultOutput.description() == name)
        return defaultOutput;
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    for (const QAudioDevice &output : outputs) {
        if (output.description() == name)
            return output;
    }
    return QAudioDevice();
}
