#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

#include "OVCommon/src/ovdatatypes.h"

class QFont;
class QPaintDevice;

// Composes the pictures of a key from its action, its device model and what
// the key shows for the moment: the image for the device, the one for the
// preview, a multi-action item's icon and the pressed look. No widget is
// involved; pictures come from the page, the plugin folders and data URIs.
//
// Composing may correct the record it reads (see Corrections); without the
// corrections it changes nothing.
class OVKeyImageComposer
{
public:
    // Everything besides the action that a key's picture depends on.
    struct Key
    {
        QString deviceModel;
        // The slot kind: "Keypad", "Knob", "Information", "SecondaryScreen"...
        QString controller = QStringLiteral("Keypad");
        int location = 0;
        // The record shown: -1 for the action itself, n for item n of its
        // multi-action. Title looks always come from the action's own states.
        int itemIndex = -1;
        // The shown page, and the main profile whose pages it belongs to.
        QString pagePath;
        QString mainProfileName;
        QString mainProfilePath;
        // The folder of the action's plugin.
        QString pluginFolder;
        // Set by plugins and the secondary screen, held in memory only. A
        // target past 1 (or below 0) hides the title.
        QString displayText;
        // State 0's title as the action's manifest gives it: no title of the
        // user's, so the display text shows over it.
        QString defaultTitle;
        QByteArray displayImage;
        QByteArray backgroundImage;
        int target = 0;
        // The animation frame on show; only the device image uses it.
        QImage motionFrame;
    };

    // What composing corrects in the record it reads: a key slot saves these.
    struct Corrections
    {
        // A state index past the states starts over at `state` (0).
        std::function<void(int state)> resetState;
        // Pictures an updated plugin no longer has, replaced by its manifest's.
        std::function<void(const QJsonArray &states)> repairStates;
        // The file a page picture name stands for. Without it the name is
        // looked up in the page's Images folder and nothing is made or moved.
        std::function<QString(const QString &name)> pageImageFile;
    };

    // A state's title look as stored; what is missing or unreadable reads
    // as the default.
    class TitleStyle
    {
    public:
        explicit TitleStyle(const QJsonObject &state) : m_state(state) {}
        bool shown() const;
        QColor colour() const;
        // "top", "middle" or "bottom".
        QString alignment() const;
        QString fontFamily() const;
        bool bold() const;
        bool italic() const;
        int fontSize() const;
        bool underline() const;

    private:
        QJsonObject m_state;
    };

    // Everything one composition needs, gathered where the key lives.
    // Composing it touches no widget, manager or record, so it runs on any
    // thread; its fingerprint tells one composition from another.
    struct Recipe
    {
        // The picture: the first of `files` that decodes, else `bytes` (an
        // encoded picture), else `image`. None gives a null image.
        QStringList files;
        QByteArray bytes;
        QImage image;
        QSize size; // empty keeps the picture's size
        QString title; // empty draws none
        QString fontFamily;
        int fontSize = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool largeTitle = false; // the large knob doubles the title
        QColor colour;
        QString alignment;
        bool outlined = true;
        // A held picture that stays the same (a built-in one) names itself.
        QByteArray heldImageKey;

        // Held pictures (animation frames) change with every frame: they
        // are composed afresh, never looked up.
        bool isCacheable() const { return image.isNull() || !heldImageKey.isEmpty(); }
        // Files count with their size and modification time.
        QByteArray fingerprint() const;
    };

    // Reads `action` where it is: the corrections may change it meanwhile,
    // so it must outlive the composer (a temporary is refused).
    OVKeyImageComposer(const ActionData &action, Key key, Corrections corrections = {});
    OVKeyImageComposer(ActionData &&action, Key key, Corrections corrections = {}) = delete;

    // The key's image with its title. `forDevice`: a held animation frame
    // counts and the large knob is 140 x 140. Without a loadable picture a
    // key with an action gets the default image; undecodable image data
    // gives a null image.
    QImage keyImage(bool forDevice);
    Recipe recipe(bool forDevice);
    static QImage render(const Recipe &recipe);
    // A plugin-set picture sized for the device, with the title.
    QImage displayImage(const QByteArray &data);
    QImage displayImage(const QImage &image);
    QPixmap displayPixmap(const QByteArray &data);
    QPixmap pluginRemovedPixmap();
    bool showsRemovedPlugin() const;
    // The large knob's device picture is larger than its preview.
    bool isLargeKnob() const;
    // Item n's icon at `size`, rounded as the preview; null past the items.
    QPixmap itemIcon(int n, const QSize &size);

    // The state shown, the stale index corrected; and its picture name, the
    // built-in picture where the state names none.
    int shownState();
    QString statePictureName(int state) const;

    void drawTitle(QImage &image, bool outlined);
    void drawTitle(QPixmap &pixmap, bool outlined);
    // The title lines in `rect`, laid out as on the keys.
    QPainterPath titlePath(const QRect &rect, const QFont &font, const QString &text,
                           const QString &alignment) const;

    // The preview of a kind of slot: a knob is round, other keys have
    // corners of 2w/9.
    static QPixmap previewPixmap(QImage image, const QString &controller);
    static void addRoundedCorners(QPixmap &pixmap, double rx, double ry);
    // The pressed look: the image at 80 % on black.
    static QImage pressedImage(const QImage &image);
    // The plugin-removed picture at full size, and the built-in default.
    static QImage pluginRemovedImage();
    static QImage defaultActionImage();
    // Built-in pictures of the multimedia and brightness actions by index;
    // empty for an unknown index.
    static QString multimediaPicture(int actionIdx, const QString &controller);
    static QString deviceBrightnessPicture(int actionIdx);

private:
    bool standsForItem() const { return m_key.itemIndex >= 0; }
    // The shown record's parts, as the key slot reads them.
    QJsonObject item() const;
    QString recordUuid() const;
    QJsonObject recordSettings() const;
    QJsonArray recordStates() const;
    int recordState() const;
    QString recordImage(int state) const;

    QSize deviceImageSize() const;
    QString builtInPicture(const QString &uuid) const;
    Recipe titledRecipe(const QSize &size) const;
    Recipe heldImageRecipe(const QImage &image, const QByteArray &key = {}) const;
    Recipe bytesRecipe(const QByteArray &bytes) const;
    void addStatePicture(Recipe &recipe);
    QStringList stateFiles(QString path, int state);
    QStringList repairedFromManifest(const QJsonArray &manifestStates, int state);
    QString pageImageFile(const QString &name) const;
    bool itemPluginUnavailable(const QString &pluginFolder) const;
    QImage loadItemImage(const QJsonObject &item, const QString &folder);
    QString titleText() const;
    QString pageIndicatorText() const;
    static void paintTitle(QPaintDevice &target, const Recipe &recipe);
    static QPainterPath titleLines(const QRect &rect, QFont font, const QString &text,
                                   const QString &alignment, bool large);

    const ActionData &m_action;
    const Key m_key;
    const Corrections m_corrections;
};
