/*
 * Reads the fields of one built-in action's settings object, which the class holds together with
 * the record's identifier. Every getter reads one key and falls back to a fixed default when the
 * key is missing or of another type. The open and soundboard paths pass through trimmedPath, while
 * the web URL is returned as stored. The hotkey getters forward to OVBuiltInActionHelpers, passing
 * the stored identifier where the helper needs it.
 */
#include "keyslot/ovbuiltinactionsettings.h"

#include "keyslot/ovbuiltinactionhelpers.h"

namespace {

// Newline, carriage return, tab and the Unicode line and paragraph separators count as stray;
// plain spaces do not.
bool isStray(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')
           || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

// Trims the ends only: "\n/a b.mp3\t" becomes "/a b.mp3", keeping the inner space. A path made
// only of stray characters becomes empty.
QString OVBuiltInActionSettings::trimmedPath(const QString &path)
{
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && isStray(path.at(begin)))
        ++begin;
    // `end > begin` stops the second scan where the first one ended, which matters when every
    // character is stray.
    while (end > begin && isStray(path.at(end - 1)))
        --end;
    return path.mid(begin, end - begin);
}

bool OVBuiltInActionSettings::getWebActionIsOpenInBrowser() const
{
    // A missing flag reads as true, so such a web action opens in the browser.
    return m_settings.value("openInBrowser").toBool(true);
}

QString OVBuiltInActionSettings::getWebActionUrl() const
{
    // Unlike the open and soundboard paths, the web URL is not trimmed.
    return m_settings.value("path").toString();
}

QString OVBuiltInActionSettings::getOpenActionUrl() const
{
    return trimmedPath(m_settings.value("path").toString());
}

QString OVBuiltInActionSettings::getTextActionText() const
{
    return m_settings.value("pastedText").toString();
}

bool OVBuiltInActionSettings::getTextActionIsSendingEnter() const
{
    return m_settings.value("isSendingEnter").toBool(false);
}

bool OVBuiltInActionSettings::getTextActionUseCopyAndPaste() const
{
    return m_settings.value("useCopyAndPaste").toBool(false);
}

// The mouse getters share the -1 defaults that performMouseEvent treats as "do nothing".
int OVBuiltInActionSettings::getMouseEventActionEventIndex() const
{
    return m_settings.value("mouseEventIndex").toInt(-1);
}

int OVBuiltInActionSettings::getMouseEventActionButtonIndex() const
{
    return m_settings.value("mouseButtonIndex").toInt(-1);
}

int OVBuiltInActionSettings::getMouseEventActionXCoordinate() const
{
    return m_settings.value("xCoordinate").toInt(-1);
}

int OVBuiltInActionSettings::getMouseEventActionYCoordinate() const
{
    return m_settings.value("yCoordinate").toInt(-1);
}

int OVBuiltInActionSettings::getMouseEventActionAmountOfWheelMovement() const
{
    return m_settings.value("amountOfWheelMovement").toInt(0);
}

int OVBuiltInActionSettings::getSoundboardActionType() const
{
    return m_settings.value("actionType").toInt(0);
}

QString OVBuiltInActionSettings::getSoundboardActionOutputType() const
{
    return m_settings.value("outputType").toString();
}

QString OVBuiltInActionSettings::getSoundboardActionFileUrl() const
{
    return trimmedPath(m_settings.value("path").toString());
}

int OVBuiltInActionSettings::getSoundboardActionVolume() const
{
    // A missing volume reads as 50.
    return m_settings.value("volume").toInt(50);
}

int OVBuiltInActionSettings::getvMixShortcutActionIndex() const
{
    return m_settings.value("shortcutIdx").toInt(0);
}

QString OVBuiltInActionSettings::getYouTubeChatMessage() const
{
    return m_settings.value("chatmessage").toString();
}

QString OVBuiltInActionSettings::getNetworkIPAddress() const
{
    return m_settings.value("networkIP").toString();
}

QString OVBuiltInActionSettings::getNetworkPort() const
{
    return m_settings.value("networkPort").toString();
}

QString OVBuiltInActionSettings::getNetworkPacket() const
{
    return m_settings.value("networkPacket").toString();
}

int OVBuiltInActionSettings::getMultimediaActionIndex() const
{
    // toInt() without an argument defaults to 0, so a missing index reads as the first choice.
    return m_settings.value("actionIdx").toInt();
}

int OVBuiltInActionSettings::getDeviceBrightnessActionIndex() const
{
    // A missing "actionIdx" reads as 0, which adjustBrightness treats as brighten.
    return m_settings.value("actionIdx").toInt();
}

bool OVBuiltInActionSettings::getHotkeyActionModifierKey(const QString &name, int index) const
{
    return OVBuiltInActionHelpers::getMultiactionItemHotkeyActionModifierKey(m_settings, name,
                                                                            index);
}

int OVBuiltInActionSettings::getHotkeyActionCode(const QString &name, int index) const
{
    return OVBuiltInActionHelpers::getMultiactionItemHotkeyActionCode(m_settings, name, index);
}

QList<unsigned short> OVBuiltInActionSettings::getHotkeyActionValues(int index) const
{
    // Passing the identifier lets the helper choose between the plain and the "_Mac" fields.
    return OVBuiltInActionHelpers::getHotkeyActionValues(m_identifier, m_settings, index);
}

QString OVBuiltInActionSettings::getHotkeyActionDisplayString(int index) const
{
    // The display string reads the plain fields only, so no identifier is passed.
    return OVBuiltInActionHelpers::getHotkeyActionDisplayString(m_settings, index);
}
