#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The settings of one built-in action record as its editors and its key
// read them: each getter reads one key, and a missing key or one of another
// JSON type reads as the default. A value; it changes nothing.
class OVBuiltInActionSettings
{
public:
    // `identifier` is the record's "UUID": it decides which hotkey fields
    // hold the key values.
    OVBuiltInActionSettings(const QString &identifier, const QJsonObject &settings)
        : m_identifier(identifier), m_settings(settings)
    {
    }

    // `path` without the line breaks and tabs at its ends that older path
    // boxes let in: no file name of the user's carries them there.
    static QString trimmedPath(const QString &path);

    bool getWebActionIsOpenInBrowser() const;
    QString getWebActionUrl() const;
    QString getOpenActionUrl() const;
    QString getTextActionText() const;
    bool getTextActionIsSendingEnter() const;
    bool getTextActionUseCopyAndPaste() const;
    int getMouseEventActionEventIndex() const;
    int getMouseEventActionButtonIndex() const;
    int getMouseEventActionXCoordinate() const;
    int getMouseEventActionYCoordinate() const;
    int getMouseEventActionAmountOfWheelMovement() const;
    int getSoundboardActionType() const;
    QString getSoundboardActionOutputType() const;
    QString getSoundboardActionFileUrl() const;
    int getSoundboardActionVolume() const;
    int getvMixShortcutActionIndex() const;
    QString getYouTubeChatMessage() const;
    QString getNetworkIPAddress() const;
    QString getNetworkPort() const;
    QString getNetworkPacket() const;
    int getMultimediaActionIndex() const;
    int getDeviceBrightnessActionIndex() const;

    // Hotkey entry `index` (see OVBuiltInActionHelpers).
    bool getHotkeyActionModifierKey(const QString &name, int index) const;
    int getHotkeyActionCode(const QString &name, int index) const;
    // Held modifiers first, the main key last.
    QList<unsigned short> getHotkeyActionValues(int index) const;
    QString getHotkeyActionDisplayString(int index) const;

private:
    QString m_identifier;
    QJsonObject m_settings;
};
