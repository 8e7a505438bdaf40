// The key layouts of the device view: one per family of keypad models.
#include "devicecanvas/ovdevicedisplaywidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovbuiltinactionhelpers.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovfunctionbutton.h"
#include "devicecanvas/ovgifdisplaylabel.h"
#include "settings/ovgifdisplayupdatewindow.h"
#include "devicecanvas/ovknobbackground.h"
#include "devicecanvas/ovpages.h"
#include "profiles/ovprofilemanager.h"
#include "widgets/ovradiobutton.h"
#include "devicecanvas/ovscreensaverlabel.h"
#include "settings/ovscreensaverupdatewindow.h"
#include "OVCommon/src/utilities.h"

namespace {

// There is one kind per layout builder in addModelLayout. None builds no keys, which leaves only
// the page bar.
enum class LayoutKind {
    None,
    Grid5x3,
    Grid5x3Information,
    L6202L,
    Knob,
    Z618,
    HeskYV4,
    HeskYV7,
    Grid3x5,
    ModeKeypad,
    Keyboard
};

// Scans the table in order and compares the whole model string exactly, case included. The first
// row that lists the model wins, and an unknown model gives None. The static table is built once,
// on the first call.
LayoutKind layoutKind(const QString &model)
{
    static const QList<QPair<LayoutKind, QStringList>> table{
        {LayoutKind::Grid5x3,
         {"Orvane[Q51]", "PQN-L6201", "Orvane[Q51V2]", "ZenloPro", "LF-730", "KivoDeviceVision02",
          "TamblinDidaVur", "UQ6", "HB47", "JRMQ51-ARA", "JRMQ51_D", "Orvane[Q54]", "KEBA",
          "ZP6IN2"}},
        {LayoutKind::Grid5x3Information,
         {"Orvane[Q51S]", "ZenloProV2", "UW-371", "WZR-ONE", "NT280", "KivoDeviceVision01",
          "PQN-L6203L", "VDR620", "VDR620E", "VDR620R", "GW270", "RV06", "OMRU_UQ27",
          "Pindel_UQ27", "JRMQ51S-ARA"}},
        {LayoutKind::L6202L, {"L6202L"}},
        {LayoutKind::Knob, {"Hesk-YV2", "ZenloProKB"}},
        {LayoutKind::Z618, {"Z-618"}},
        {LayoutKind::HeskYV4, {"Hesk-YV4"}},
        {LayoutKind::HeskYV7, {"Hesk-YV7"}},
        {LayoutKind::Grid3x5, {"Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3", "GW340", "JRMQ64_QZT"}},
        {LayoutKind::ModeKeypad, {"Orvane[Q09K]", "UW-482", "Orvane[Q57K]", "Q29"}},
        {LayoutKind::Keyboard, {"SAMBREX"}},
    };
    for (const auto &row : table) {
        if (row.second.contains(model))
            return row.first;
    }
    return LayoutKind::None;
}

// The shared style of the rounded side panels and strips that styledPanel builds.
const QString kPanelStyle = QStringLiteral(
    "QWidget {    border-width: 2px; border-style: solid; border-color: rgb(71, 71, 71); "
    "border-radius: 12px;   padding: 0px;   background-color: rgb(20, 20, 20);}");
// A radius of 24 on the 51 × 51 cap of decorativeKnob makes the cap almost round.
const QString kKnobCapStyle = QStringLiteral(
    "QWidget { border: none; background-color: rgb(71, 71, 71); border-radius: 24px; }");
// buildDirectionArea uses this style, and buildModeKeypadLayout also appends it to the view's own
// sheet.
const QString kDirectionButtonStyle = QStringLiteral(
    "QPushButton {   color: rgb(255, 255, 255);   background-color: rgb(45, 45, 45);   "
    "border: 1px solid rgb(71, 71, 71);   border-radius: 5px 5px 0px 0px;}"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QPushButton:focus { outline: none; }");
// The style of the edit buttons above the upload areas.
const QString kEditButtonStyle = QStringLiteral(
    "QPushButton {  color: rgb(255, 255, 255); background-color: rgb(50, 50, 50); "
    "border: 1px solid rgb(122, 122, 122); border-radius: 5px 5px 0px 0px; padding: 5px;}"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QPushButton:focus { outline: none; }");
// The background of the whole keyboard frame; the key panels use the slightly lighter gradient
// below.
const QString kKeyboardFrameStyle = QStringLiteral(
    "QWidget { background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
    "stop:0 #403F44, stop:1 #47464B); }");
const QString kKeyPanelStyle = QStringLiteral(
    "QWidget { background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, "
    "stop:0 #4F4E52, stop:1 #5B5B5E); }");

// A widget of a fixed size with `style` and a centred layout of margins 0.
template<typename Layout>
QWidget *styledPanel(QWidget *parent, int width, int height, int spacing)
{
    // Layout must be a QLayout type that can be built with the panel as its parent. Afterwards the
    // layout is reached only through panel->layout().
    auto *panel = new QWidget(parent);
    panel->setFixedSize(width, height);
    panel->setStyleSheet(kPanelStyle);
    auto *layout = new Layout(panel);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return panel;
}

QLabel *pictureLabel(QWidget *parent, const QString &picture)
{
    auto *label = new QLabel(parent);
    // Scaled contents stretch the pixmap to whatever fixed size the caller sets. A file that fails
    // to load gives a null pixmap and an empty label.
    label->setScaledContents(true);
    label->setPixmap(QPixmap(picture));
    return label;
}

} // namespace

// Must run once, after construction. It builds the model's slots, then connects them, then builds
// the page bar. connectSlots sees only the slots already in m_slots, so every builder must finish
// before it runs.
void OVDeviceDisplayWidget::initWidget(const QString &deviceModel, DisplayDirection direction)
{
    m_displayDirection = direction;
    // Only the L6202L builder fills this grid, and only then is it released into the view's
    // layout. For every other kind it stays empty and is deleted on return.
    auto outerGrid = std::make_unique<QGridLayout>();
    outerGrid->setAlignment(Qt::AlignCenter);
    outerGrid->setSpacing(40);

    auto *topRow = new QHBoxLayout;
    topRow->setAlignment(Qt::AlignCenter);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);
    topRow->addStretch();
    // The stretches on both sides centre the model's layout horizontally.
    addModelLayout(deviceModel, topRow, outerGrid.get());
    topRow->addStretch();

    connectSlots();
    buildPageBar(deviceModel);

    // Giving this as the parent makes this the view's top-level layout.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The L6202L kind stacks the key row over outerGrid's knob row, 10 px apart. Every other kind
    // centres the row vertically between two stretches. In both cases the page bar goes last, at
    // the bottom.
    if (layoutKind(deviceModel) == LayoutKind::L6202L) {
        layout->setSpacing(10);
        layout->addLayout(topRow);
        layout->addLayout(outerGrid.release());
    } else {
        layout->addStretch();
        layout->addLayout(topRow);
        layout->addStretch();
    }
    layout->addWidget(m_pages);
}

void OVDeviceDisplayWidget::addModelLayout(const QString &deviceModel, QHBoxLayout *topRow,
                                           QGridLayout *outerGrid)
{
    // Each case adds exactly one layout or widget to topRow. buildGrid takes rows, columns, key
    // size and spacing, so buildGrid(3, 5, 76, 16) is three rows of five 76-px keys, 16 px apart.
    switch (layoutKind(deviceModel)) {
    case LayoutKind::Grid5x3:
        topRow->addLayout(buildGrid(3, 5, 76, 16, this));
        break;
    case LayoutKind::Grid5x3Information:
        topRow->addLayout(buildInformationLayout());
        break;
    case LayoutKind::L6202L:
        topRow->addLayout(buildL6202LLayout(outerGrid));
        break;
    case LayoutKind::Knob:
        topRow->addLayout(buildKnobLayout());
        break;
    case LayoutKind::Z618:
        topRow->addLayout(buildGrid(3, 2, 76, 20, this));
        break;
    case LayoutKind::HeskYV4:
        topRow->addLayout(buildHeskYV4Layout());
        break;
    case LayoutKind::HeskYV7:
        topRow->addLayout(buildHeskYV7Layout());
        break;
    case LayoutKind::Grid3x5:
        topRow->addLayout(buildGrid(5, 3, 64, 16, this));
        break;
    case LayoutKind::ModeKeypad:
        topRow->addLayout(buildModeKeypadLayout());
        break;
    case LayoutKind::Keyboard:
        topRow->addWidget(buildKeyboardFrame());
        break;
    case LayoutKind::None:
        break;
    }
}

OVActionCanvasLabel *OVDeviceDisplayWidget::addSlot(const QString &kind, int location, int width,
                                                    int height, QWidget *parent)
{
    // Every key, knob, information and button slot is made here. So m_slots lists them in build
    // order, each shares the view's device link, and each gets the view's event filter. The
    // location is stored as given: callers pass map(i) for keys in visual order and raw numbers
    // for fixed positions such as 16 to 18.
    auto *slot = new OVActionCanvasLabel(m_device, parent);
    slot->setLocation(location);
    slot->setFixedSize(width, height);
    slot->setController(kind);
    slot->installEventFilter(this);
    m_slots.append(slot);
    return slot;
}

OVActionCanvasLabel *OVDeviceDisplayWidget::addSlot(const QString &kind, int location, int size,
                                                    QWidget *parent)
{
    return addSlot(kind, location, size, size, parent);
}

int OVDeviceDisplayWidget::map(int index) const
{
    // Turns a visual index into this model's device location.
    return Utilities::mapToDeviceLocation(m_deviceModel, index);
}

QString OVDeviceDisplayWidget::translation(const QString &key, const QString &defaultText) const
{
    return LanguageUtilities::instance(nullptr)->getTranslation(key, defaultText, QString());
}

// Keys row by row, the key of row r and column c at map(columns * r + c).
QGridLayout *OVDeviceDisplayWidget::buildGrid(int rows, int columns, int size, int spacing,
                                              QWidget *parent)
{
    // The grid has no parent. The caller adds it to a layout or sets it on a widget, which then
    // owns it.
    auto *grid = new QGridLayout;
    grid->setSpacing(spacing);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // For example, in a 3 × 5 grid the key at row 1, column 2 has visual index 5 · 1 + 2 =
            // 7 and is placed at map(7).
            grid->addWidget(addSlot(QStringLiteral("Keypad"), map(columns * r + c), size, parent),
                            r, c, Qt::AlignCenter);
        }
    }
    return grid;
}

QLayout *OVDeviceDisplayWidget::buildInformationLayout()
{
    QGridLayout *keys = buildGrid(3, 5, 64, 16, this);
    // 68 × 228 holds three 64-px slots with 16-px gaps (3 · 64 + 2 · 16 = 224) inside the 2-px
    // border on each side. The information slots use the raw locations 16, 17 and 18, without map.
    QWidget *panel = styledPanel<QVBoxLayout>(this, 68, 228, 16);
    for (int location = 16; location <= 18; ++location)
        panel->layout()->addWidget(addSlot(QStringLiteral("Information"), location, 64, panel));

    auto *layout = new QHBoxLayout;
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addLayout(keys);
    layout->addWidget(panel);
    layout->addStretch();
    return layout;
}

QLayout *OVDeviceDisplayWidget::buildL6202LLayout(QGridLayout *outerGrid)
{
    QGridLayout *keys = buildGrid(3, 4, 64, 16, this);
    // The four knobs at raw locations 20 to 23 go into row 3 of outerGrid, which initWidget places
    // below the key row.
    for (int i = 0; i < 4; ++i)
        outerGrid->addWidget(addSlot(QStringLiteral("Knob"), 20 + i, 42, this), 3, i,
                             Qt::AlignCenter);

    QWidget *panel = styledPanel<QVBoxLayout>(this, 104, 229, 0);
    panel->setObjectName(QStringLiteral("information"));
    for (int location = 16; location <= 18; ++location)
        panel->layout()->addWidget(addSlot(QStringLiteral("Information"), location, 84, 79, panel));
    auto *panelColumn = new QVBoxLayout;
    // Keeps the panel at the top of the row instead of centring it against the key grid.
    panelColumn->setAlignment(Qt::AlignTop);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->addWidget(panel);

    auto *layout = new QHBoxLayout;
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addLayout(keys);
    layout->addLayout(panelColumn);
    layout->addStretch();
    return layout;
}

// A knob slot of `size` on a round background of `backgroundSize`.
QWidget *OVDeviceDisplayWidget::knobOnBackground(int location, int size, int backgroundSize,
                                                 int spacing, bool centred)
{
    // Each call adds one knob slot to m_slots. A spacing of -1 leaves the layout's default
    // spacing, and centred adds centre alignment.
    auto *background = new OVKnobBackground(m_knobBackgroundColour, this);
    background->setFixedSize(backgroundSize, backgroundSize);
    auto *layout = new QHBoxLayout(background);
    layout->setSpacing(spacing);
    if (centred)
        layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(addSlot(QStringLiteral("Knob"), location, size, background));
    return background;
}

QLayout *OVDeviceDisplayWidget::buildKnobLayout()
{
    // Two rows of three keys sit above three scene buttons. The scene buttons are
    // OVFunctionButton, not slots, so they are not in m_slots and get neither the event filter nor
    // the slot connections.
    QGridLayout *keys = buildGrid(2, 3, 76, 20, this);
    auto *sceneRow = new QHBoxLayout;
    sceneRow->setSpacing(20);
    for (const char *picture :
         {":/images/previousScene.jpg", ":/images/defaultScene.jpg", ":/images/nextScene.jpg"}) {
        auto *button = new OVFunctionButton(QString::fromLatin1(picture), this);
        button->setFixedSize(76, 76);
        button->show();
        sceneRow->addWidget(button);
    }
    auto *leftColumn = new QVBoxLayout;
    leftColumn->setSpacing(20);
    leftColumn->addLayout(keys);
    leftColumn->addLayout(sceneRow);

    auto *largeRow = new QHBoxLayout;
    largeRow->addStretch();
    // The large knob is raw location 7 on a 140-px background; the two small knobs are 8 and 9 on
    // 76-px backgrounds.
    largeRow->addWidget(knobOnBackground(7, 112, 140, 32, false));
    largeRow->addStretch();
    auto *smallRow = new QHBoxLayout;
    smallRow->addStretch();
    smallRow->addWidget(knobOnBackground(8, 60, 76, -1, true));
    smallRow->addWidget(knobOnBackground(9, 60, 76, -1, true));
    smallRow->addStretch();
    auto *knobColumn = new QVBoxLayout;
    knobColumn->setAlignment(Qt::AlignCenter);
    knobColumn->addLayout(largeRow);
    knobColumn->addLayout(smallRow);

    auto *layout = new QHBoxLayout;
    layout->setSpacing(32);
    layout->addLayout(leftColumn);
    layout->addLayout(knobColumn);
    return layout;
}

// Purely visual: a round background with a grey cap and no slot, so it takes no actions and is not
// in m_slots.
QWidget *OVDeviceDisplayWidget::decorativeKnob()
{
    auto *background = new OVKnobBackground(m_knobBackgroundColour, this);
    background->setFixedSize(64, 64);
    auto *layout = new QHBoxLayout(background);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *cap = new QWidget(background);
    cap->setFixedSize(51, 51);
    cap->setStyleSheet(kKnobCapStyle);
    layout->addWidget(cap);
    return background;
}

QLayout *OVDeviceDisplayWidget::buildHeskYV4Layout()
{
    // The 2 × 5 grid uses visual indexes 0 to 9, and the strip carries the next four, 10 to 13, as
    // knob slots through map. The strip is 388 px wide: four 64-px knobs 32 px apart take 352 px,
    // and the rest is margin and border.
    QGridLayout *keys = buildGrid(2, 5, 64, 16, this);
    QWidget *strip = styledPanel<QHBoxLayout>(this, 388, 68, 32);
    for (int i = 10; i <= 13; ++i)
        strip->layout()->addWidget(addSlot(QStringLiteral("Knob"), map(i), 64, strip));
    auto *capRow = new QHBoxLayout;
    capRow->setAlignment(Qt::AlignCenter);
    capRow->setContentsMargins(0, 0, 0, 0);
    capRow->setSpacing(16);
    // Each of the four decorative caps sits between stretches, so they spread evenly across the
    // row.
    for (int i = 0; i < 4; ++i) {
        capRow->addStretch();
        capRow->addWidget(decorativeKnob());
        capRow->addStretch();
    }

    auto *layout = new QVBoxLayout;
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(16);
    // The stretch between the strip and the caps pushes the caps to the bottom of the column.
    layout->addStretch();
    layout->addLayout(keys);
    layout->addWidget(strip);
    layout->addStretch();
    layout->addLayout(capRow);
    return layout;
}

QLayout *OVDeviceDisplayWidget::buildKnobCapColumn()
{
    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignCenter);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Three decorative caps, each followed by a stretch. The HeskYV7 layout places one such column
    // on each side.
    for (int i = 0; i < 3; ++i) {
        column->addWidget(decorativeKnob());
        column->addStretch();
    }
    column->addStretch();
    return column;
}

QLayout *OVDeviceDisplayWidget::buildHeskYV7Layout()
{
    QWidget *left = styledPanel<QVBoxLayout>(this, 68, 228, 16);
    QWidget *right = styledPanel<QVBoxLayout>(this, 68, 228, 16);
    auto *keys = new QGridLayout;
    keys->setSpacing(16);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 6; ++c) {
            const int location = map(6 * r + c);
            // Each visual row has six positions: columns 0 and 5 go to the left and right knob
            // panels, and columns 1 to 4 go to the key grid at column c − 1. For example, row 2,
            // column 5 is index 6 · 2 + 5 = 17, a knob in the right panel at map(17).
            if (c == 0 || c == 5) {
                QWidget *panel = c == 0 ? left : right;
                panel->layout()->addWidget(addSlot(QStringLiteral("Knob"), location, 64, panel));
            } else {
                keys->addWidget(addSlot(QStringLiteral("Keypad"), location, 64, this), r, c - 1,
                                Qt::AlignCenter);
            }
        }
    }
    auto *keyRow = new QHBoxLayout;
    keyRow->setSpacing(16);
    keyRow->addWidget(left);
    keyRow->addLayout(keys);
    keyRow->addWidget(right);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(64);
    middle->addLayout(keyRow);
    // The fixed button row goes below the keys, 64 px under them.
    middle->addLayout(buildButtonRow());

    auto *layout = new QHBoxLayout;
    layout->setSpacing(32);
    layout->addLayout(buildKnobCapColumn());
    layout->addLayout(middle);
    layout->addLayout(buildKnobCapColumn());
    return layout;
}

// The seven fixed buttons save into the model's button profile, whatever
// page the keys show.
QLayout *OVDeviceDisplayWidget::buildButtonRow()
{
    OVProfileManager *profiles = OVProfileManager::instance();
    // The model's button profile from the profile manager; only its name and path are used here.
    const ProfileData buttonProfile = profiles->createBtnProfile(m_deviceModel, QString());
    auto *row = new QHBoxLayout;
    row->setSpacing(32);
    // Seven 32-px button slots at raw locations 20 to 26. Each is preset with the scene-shift
    // action and refuses drops.
    for (int location = 20; location <= 26; ++location) {
        OVActionCanvasLabel *button = addSlot(QStringLiteral("btn"), location, 32, this);
        button->setAcceptDrops(false);
        button->setActionData(OVBuiltInActionHelpers::sceneShiftPreset(m_deviceModel));
        button->setAcceptDrops(false);
        button->setCurrentProfileName(buttonProfile.profileName);
        button->setCurrentProfilePath(buttonProfile.profilePath);
        row->addWidget(button);
    }
    // Loads the button profile's actions and refreshes at once. This runs inside initWidget's
    // addModelLayout, before connectSlots and buildPageBar, so m_pages is still null here.
    updateActionData(profiles->getProfileData(buttonProfile.profileName, buttonProfile.profilePath),
                     true);
    return row;
}

QLayout *OVDeviceDisplayWidget::buildModeKeypadLayout()
{
    // The areas sit in the column from top to bottom: direction, keypad, screensaver, animated
    // image. The mode buttons sit to the right of the column.
    m_directionArea = buildDirectionArea();
    m_keypadArea = new QWidget(this);
    // The keypad grid's twelve slots are children of m_keypadArea, so hiding the area hides all of
    // them.
    m_keypadArea->setLayout(buildGrid(3, 4, 76, 16, m_keypadArea));
    m_screensaverArea = buildScreensaverArea();
    m_animatedImageArea = buildAnimatedImageArea();
    m_modeButtonArea = buildModeButtonArea();

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignCenter);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget *area : {m_directionArea, m_keypadArea, m_screensaverArea, m_animatedImageArea})
        column->addWidget(area);
    auto *layout = new QHBoxLayout;
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(column);
    layout->addWidget(m_modeButtonArea);
    // Replaces the background sheet that the constructor set, appending the direction-button
    // style.
    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); }")
                  + kDirectionButtonStyle);
    return layout;
}

QWidget *OVDeviceDisplayWidget::buildDirectionArea()
{
    auto *area = new QWidget(this);
    area->setStyleSheet(kDirectionButtonStyle);
    auto *layout = new QHBoxLayout(area);
    layout->setAlignment(Qt::AlignCenter);
    const auto addButton = [&](const QString &key, const QString &text, const QString &tipKey,
                               const QString &tip, int second) {
        auto *button = new QPushButton(translation(key, text), area);
        button->setObjectName(key);
        button->setFixedSize(60, 32);
        button->setToolTip(translation(tipKey, tip));
        // second is 1 for Left and 0 for Right, and the first argument is always 0. A click sends
        // nothing while the HID link is closed.
        connect(button, &QPushButton::clicked, this, [this, second] {
            if (m_device->isHidDeviceOpen())
                m_device->sendChangeDirectionCommand(0, second);
        });
        layout->addWidget(button);
    };
    addButton(QStringLiteral("Left"), QStringLiteral("向左"), QStringLiteral("LeftToolTips"),
              QStringLiteral("将设备显示方向切换到左侧"), 1);
    addButton(QStringLiteral("Right"), QStringLiteral("向右"), QStringLiteral("RightToolTips"),
              QStringLiteral("将设备显示方向切换到右侧"), 0);
    return area;
}

// An upload area: its edit button above its note label.
QWidget *OVDeviceDisplayWidget::uploadArea(const UploadAreaTexts &texts, QLabel *note,
                                           std::function<void()> onEdit)
{
    // The note label must already have its area as parent. The button and the layout are put on
    // that same widget, and that widget is returned.
    QWidget *area = note->parentWidget();
    area->setMaximumHeight(300);
    auto *button = new QPushButton(translation(texts.buttonKey, texts.buttonText), area);
    button->setToolTip(translation(texts.tipKey, texts.tipText));
    button->setStyleSheet(kEditButtonStyle);
    connect(button, &QPushButton::clicked, this, std::move(onEdit));
    note->setFixedSize(360, 230);
    note->setAlignment(Qt::AlignCenter);
    // %1 and %2 in the note text are filled with 320 and 240, so "%1 x %2" reads "320 x 240".
    note->setText(translation(texts.noteKey, texts.noteText).arg(320).arg(240));
    auto *layout = new QVBoxLayout(area);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(button);
    layout->addWidget(note);
    return area;
}

QWidget *OVDeviceDisplayWidget::buildScreensaverArea()
{
    auto *area = new QWidget(this);
    m_screensaverLabel = new OVScreensaverLabel(area, false);
    const UploadAreaTexts texts{
        QStringLiteral("EditScreensaver"), QStringLiteral("编辑屏保"),
        QStringLiteral("EditScreensaverToolTips"), QStringLiteral("点击更换屏保"),
        QStringLiteral("ScreensaverToolTips"),
        QStringLiteral("提示：\n1. 支持的格式：JPG、JPEG、PNG。\n2. 推荐分辨率：%1 x %2。\n"
                       "3. 设备空闲时显示屏保。")};
    // The window is made on the first click and then kept. Each click points it at the current
    // device link and shows it. It has no parent, so the destructor closes and deletes it.
    return uploadArea(texts, m_screensaverLabel, [this] {
        if (!m_screensaverWindow) {
            m_screensaverWindow = new OVScreensaverUpdateWindow(nullptr);
            // Declared by the window and never emitted: nothing to do yet.
            connect(m_screensaverWindow, &OVScreensaverUpdateWindow::sigUpdateScreensaver, this,
                    [](int, const QString &) {});
        }
        m_screensaverWindow->setCurrentDevice(m_device);
        m_screensaverWindow->show();
    });
}

QWidget *OVDeviceDisplayWidget::buildAnimatedImageArea()
{
    auto *area = new QWidget(this);
    m_animatedImageLabel = new OVGifDisplayLabel(area);
    const UploadAreaTexts texts{
        QStringLiteral("EditGif"), QStringLiteral("编辑动图"),
        QStringLiteral("EditGifToolTips"), QStringLiteral("点击更换动图"),
        QStringLiteral("GifToolTips"),
        QStringLiteral("提示：\n1. 支持的格式：GIF。\n2. 推荐分辨率：%1 x %2。\n"
                       "3. 上传后动图将在设备上播放。")};
    return uploadArea(texts, m_animatedImageLabel, [this] {
        if (!m_animatedImageWindow) {
            // As with the screensaver window: made once, parentless, released in the view's
            // destructor. The connected handler is empty.
            m_animatedImageWindow = new OVGifDisplayUpdateWindow(nullptr);
            connect(m_animatedImageWindow, &OVGifDisplayUpdateWindow::sigUpdateGifDisplay, this,
                    [](int, const QString &) {});
        }
        m_animatedImageWindow->setCurrentDevice(m_device);
        m_animatedImageWindow->show();
    });
}

QWidget *OVDeviceDisplayWidget::buildModeButtonArea()
{
    auto *area = new QWidget(this);
    area->setMinimumWidth(100);
    area->setMaximumHeight(300);
    // Each mode button is a child of the area and gets its translated label with a minimum size of
    // 100 × 36.
    const auto modeButton = [&](const QString &key, const QString &text) {
        auto *button = new OVRadioButton(area);
        button->setText(translation(key, text));
        button->setMinimumSize(100, 36);
        button->setMaximumHeight(72);
        return button;
    };
    m_screensaverModeButton = modeButton(QStringLiteral("ScreensaverMode"), QStringLiteral("屏保模式"));
    m_keypadModeButton = modeButton(QStringLiteral("KeystrokeMode"), QStringLiteral("按键模式"));
    m_keypadModeButton->setChecked(true);
    m_animatedImageModeButton =
        modeButton(QStringLiteral("GifDisplayMode"), QStringLiteral("动图显示模式"));
    // Connected after the keypad button is checked: building switches nothing.
    for (OVRadioButton *button :
         {m_screensaverModeButton, m_keypadModeButton, m_animatedImageModeButton})
        connect(button, &OVRadioButton::toggled, this, &OVDeviceDisplayWidget::onModeChanged);

    auto *layout = new QVBoxLayout(area);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_screensaverModeButton);
    layout->addWidget(m_keypadModeButton);
    layout->addWidget(m_animatedImageModeButton);
    return area;
}

// A row of ten pictures of an unlit key.
QLayout *OVDeviceDisplayWidget::keyboardPictureRow(QWidget *frame)
{
    // Ten 48-px labels side by side with no spacing, 480 px in all, each showing the same picture.
    // They are not slots.
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    const QString picture = coreConfigurationPicture(QStringLiteral("KeyboardKey.png"));
    for (int i = 0; i < 10; ++i) {
        QLabel *label = pictureLabel(frame, picture);
        label->setFixedSize(48, 48);
        row->addWidget(label);
    }
    return row;
}

// Two rows of ten keys, map(first) to map(first + 19).
QWidget *OVDeviceDisplayWidget::keyboardKeyPanel(QWidget *frame, int first)
{
    auto *panel = new QWidget(frame);
    panel->setMinimumSize(98, 98);
    panel->setStyleSheet(kKeyPanelStyle);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    // Two passes, with rowStart at first and then at first + 10. For first = 20 this makes keys
    // map(20) to map(29) and map(30) to map(39).
    for (int rowStart = first; rowStart < first + 20; rowStart += 10) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        for (int i = rowStart; i < rowStart + 10; ++i)
            row->addWidget(addSlot(QStringLiteral("Keypad"), map(i), 48, panel));
        layout->addLayout(row);
    }
    return panel;
}

QWidget *OVDeviceDisplayWidget::buildKeyboardFrame()
{
    auto *frame = new QWidget(this);
    frame->setStyleSheet(kKeyboardFrameStyle);
    // Adds count rows of unlit-key pictures to a column; these rows only decorate and hold no
    // slots.
    const auto addPictureRows = [&](QVBoxLayout *column, int count) {
        for (int i = 0; i < count; ++i)
            column->addLayout(keyboardPictureRow(frame));
    };

    // The first column holds the logo, then picture rows around the key panels of visual indexes 0
    // to 19 and 20 to 39.
    auto *first = new QVBoxLayout;
    first->setSpacing(16);
    first->addStretch();
    auto *logoRow = new QHBoxLayout;
    logoRow->setSpacing(0);
    QLabel *logo = pictureLabel(frame, coreConfigurationPicture(QStringLiteral("SAMBREX.png")));
    logo->setFixedSize(200, 50);
    logoRow->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignVCenter);
    logoRow->addStretch();
    first->addLayout(logoRow);
    addPictureRows(first, 1);
    first->addWidget(keyboardKeyPanel(frame, 0));
    addPictureRows(first, 2);
    first->addWidget(keyboardKeyPanel(frame, 20));
    addPictureRows(first, 2);

    auto *second = new QVBoxLayout;
    second->setSpacing(16);
    auto *screenRow = new QHBoxLayout;
    screenRow->setSpacing(0);
    screenRow->addStretch();
    QLabel *screen = pictureLabel(frame, coreConfigurationPicture(QStringLiteral("KnobScreen.png")));
    screen->setFixedWidth(430);
    screenRow->addWidget(screen, 0, Qt::AlignCenter);
    screenRow->addStretch();
    second->addLayout(screenRow, 1);
    auto *knobRow = new QHBoxLayout;
    knobRow->setAlignment(Qt::AlignCenter);
    knobRow->setSpacing(24);
    // Five knob slots at map(40) to map(44), which follow the 40 keys of the first column. The
    // panel from 45 takes 45 to 64, so the 65 slots use each visual index from 0 to 64 once.
    for (int i = 40; i <= 44; ++i)
        knobRow->addWidget(addSlot(QStringLiteral("Knob"), map(i), 48, frame));
    second->addLayout(knobRow);
    addPictureRows(second, 1);
    second->addWidget(keyboardKeyPanel(frame, 45));
    addPictureRows(second, 2);

    auto *third = new QVBoxLayout;
    third->setSpacing(16);
    auto *layout = new QHBoxLayout(frame);
    layout->setSpacing(20);
    layout->addLayout(first);
    layout->addLayout(second);
    layout->addLayout(third);
    return frame;
}

void OVDeviceDisplayWidget::connectSlots()
{
    // Runs once over every slot made so far, so a slot added after initWidget would get none of
    // these connections.
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        connect(slot, &OVActionCanvasLabel::doubleClickedFolderAction, this,
                &OVDeviceDisplayWidget::displayChildWidget);
        connect(slot, &OVActionCanvasLabel::doubleClickedReturnAction, this,
                &OVDeviceDisplayWidget::displayParentWidget);
        connect(slot, &OVActionCanvasLabel::sigPreviousPage, this,
                &OVDeviceDisplayWidget::gotoPreviousPage);
        connect(slot, &OVActionCanvasLabel::sigNextPage, this, &OVDeviceDisplayWidget::gotoNextPage);
        connect(slot, &OVActionCanvasLabel::sigGotoPage, this, &OVDeviceDisplayWidget::gotoPage);
        connect(slot, &OVActionCanvasLabel::sigSendImageData, this,
                &OVDeviceDisplayWidget::onSetImage);
    }
}

void OVDeviceDisplayWidget::buildPageBar(const QString &deviceModel)
{
    // The page bar is made after every slot exists, and initWidget adds it at the bottom of the
    // view's layout. Its scene signals are only forwarded, and its page changes go to
    // onPageChanged.
    m_pages = new OVPages(this);
    m_pages->setCurrentDeviceUUID(deviceModel);
    connect(m_pages, &OVPages::sigPageChanged, this, &OVDeviceDisplayWidget::onPageChanged);
    connect(m_pages, &OVPages::sigSelectScene, this, &OVDeviceDisplayWidget::sigSelectScene);
    connect(m_pages, &OVPages::sigCreateScene, this, &OVDeviceDisplayWidget::sigCreateScene);
    connect(m_pages, &OVPages::sigRemoveScene, this, &OVDeviceDisplayWidget::sigRemoveScene);
    connect(m_pages, &OVPages::sigRenameScene, this, &OVDeviceDisplayWidget::sigRenameScene);
    // Runs after the connections, so any page change it emits while starting reaches
    // onPageChanged.
    m_pages->initPageWidget();
}
