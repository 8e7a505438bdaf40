/*
 * Builds the main window's top strip in one of two layouts, chosen once by the current device, and
 * loads the edition's style sheet for it. The normal layout has four icon buttons that emit store
 * or settings signals or open the forum in the browser. The compact layout publishes its
 * connection label through the static s_connectTitle, so other code can reach it via
 * GetConnectTitle until this toolbar goes. paintEvent paints the style sheet's background and, on
 * the compact device, a rounded box.
 */
#include "shell/ovtoolbarwidget.h"

#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/utilities.h"

#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOption>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

QLabel *OVToolbarWidget::s_connectTitle = nullptr;

namespace {

// The device name that selects the compact layout and the extra painting.
const QString kCompactModel = QStringLiteral("L6202L");

// "Cadmira" gives ":/qss/ToolbarWidget_Cadmira.qss"; any edition but the two named gets the shared
// sheet.
QString styleSheetResource(const QString &edition)
{
    if (edition == QLatin1String("KRAVON_DECK") || edition == QLatin1String("Cadmira"))
        return QStringLiteral(":/qss/ToolbarWidget_%1.qss").arg(edition);
    return QStringLiteral(":/qss/ToolbarWidget.qss");
}

// Index 0 depends on the edition, so "Merivah" gives "ar" and an unlisted edition gives "zh".
// Indexes 2, 5, 6 and 7 have fixed codes, and any other index, negative ones included, gives "en".
QString forumLanguage(int index, const QString &edition)
{
    switch (index) {
    case 0:
        if (edition == QLatin1String("PLENTOR") || edition == QLatin1String("WZR-ONE"))
            return QStringLiteral("en");
        if (edition == QLatin1String("Merivah"))
            return QStringLiteral("ar");
        if (edition == QLatin1String("KRAVON_DECK"))
            return QStringLiteral("ko");
        return QStringLiteral("zh");
    case 2: return QStringLiteral("pt");
    case 5: return QStringLiteral("de");
    case 6: return QStringLiteral("fr");
    case 7: return QStringLiteral("ja");
    default: return QStringLiteral("en");
    }
}

QFont blackFont(int points)
{
    QFont font(QStringLiteral("黑体"), points, 700, false);
    return font;
}

} // namespace

OVToolbarWidget::OVToolbarWidget(QWidget *parent) : QWidget(parent)
{
    // The software UUID serves as the edition name here. A resource that cannot be opened leaves
    // the widget with its default look.
    QFile sheet(styleSheetResource(OVCoreConfiguration::getSoftwareUUID()));
    if (sheet.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // Only one layout is ever built; a later change of device does not rebuild it.
    if (Utilities::getCurrentDevice() == kCompactModel)
        buildCompactLayout();
    else
        buildNormalLayout();
}

OVToolbarWidget::~OVToolbarWidget()
{
    // The label is our child and goes with us; nobody may reach it after.
    if (s_connectTitle && s_connectTitle->parent() == this)
        s_connectTitle = nullptr;
}

// A square button of side pixels, owned by this widget, with an icon and a translated tooltip but
// no text.
QPushButton *OVToolbarWidget::makeButton(const char *tooltipKey, const QString &defaultText,
                                         const QString &icon, int side)
{
    auto *button = new QPushButton(this);
    button->setToolTip(LanguageUtilities::translated(tooltipKey, defaultText));
    button->setIcon(QIcon(icon));
    button->setFixedSize(side, side);
    return button;
}

void OVToolbarWidget::buildNormalLayout()
{
    m_forumButton = makeButton("Forum", QStringLiteral("论坛"), QStringLiteral(":/images/forum.png"), 32);
    m_storeButton = makeButton("Store", QStringLiteral("商店"),
                               QStringLiteral(":/images/Store/store.png"), 32);
    m_tutorialsButton = makeButton("Tutorials", QStringLiteral("教程"),
                                   QStringLiteral(":/images/question_icon.png"), 32);
    m_settingButton = makeButton("Setting", QStringLiteral("设置"),
                                 QStringLiteral(":/images/setting.png"), 32);
    connect(m_forumButton, &QPushButton::clicked, this, &OVToolbarWidget::openForum);
    connect(m_storeButton, &QPushButton::clicked, this,
            [this] { emit sigShowOrvaneStoreInterface(QStringLiteral("discover")); });
    connect(m_tutorialsButton, &QPushButton::clicked, this,
            [this] { emit sigShowOrvaneStoreInterface(QStringLiteral("tutorials")); });
    connect(m_settingButton, &QPushButton::clicked, this,
            &OVToolbarWidget::sigShowOrvaneSettingInterface);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignCenter);
    for (QPushButton *button : {m_forumButton, m_storeButton, m_tutorialsButton, m_settingButton})
        row->addWidget(button);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 1, 0);
    outer->setSpacing(0);
    outer->setAlignment(Qt::AlignCenter);
    outer->addLayout(row);
    // The strip keeps a fixed height of 50; the compact layout uses 100.
    setFixedHeight(50);
}

void OVToolbarWidget::buildCompactLayout()
{
    auto *title = new QLabel(QStringLiteral("Control Panel"), this);
    title->setFont(blackFont(15));
    title->setStyleSheet(QStringLiteral("color:white"));
    title->setAlignment(Qt::AlignLeft);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    titleRow->setAlignment(Qt::AlignLeft);
    titleRow->addWidget(title);

    m_settingButton = makeButton("Setting", QStringLiteral("设置"),
                                 QStringLiteral(":/images/setting.png"), 20);
    connect(m_settingButton, &QPushButton::clicked, this,
            &OVToolbarWidget::sigShowOrvaneSettingInterface);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    buttonRow->addWidget(m_settingButton);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 25, 0, 0);
    top->addLayout(titleRow);
    top->addLayout(buttonRow);

    auto *connection = new QLabel(QStringLiteral("设备连接状态:"), this);
    connection->setFont(blackFont(8));
    connection->setStyleSheet(QStringLiteral("color:white"));
    connection->setContentsMargins(10, 0, 0, 0);
    // Published for GetConnectTitle so that code outside the toolbar can update the connection
    // text.
    s_connectTitle = connection;

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(connection);
    setFixedHeight(100);
}

void OVToolbarWidget::setForumButtonHidden(bool hidden)
{
    // Needed because the compact layout builds only the settings button.
    if (m_forumButton)
        m_forumButton->setHidden(hidden);
}

void OVToolbarWidget::setTutorialsButtonHidden(bool hidden)
{
    if (m_tutorialsButton)
        m_tutorialsButton->setHidden(hidden);
}

void OVToolbarWidget::setStoreButtonHidden(bool hidden)
{
    if (m_storeButton)
        m_storeButton->setHidden(hidden);
}

// "PLENTOR" hides only the forum button, "QUORL" hides both, and an unlisted edition shows both.
// The store button is never touched.
void OVToolbarWidget::setButtonsForEdition(const QString &edition)
{
    static const QStringList withoutBoth = {"Pelquin-VT619", "Pelquin-LM004", "Pelquin-Kindrel",
                                            "Pelquin-StreamArdel", "QUORL", "QUORL_zh_CN",
                                            "QUORL_ru", "WZR-ONE", "Cadmira"};
    static const QStringList withoutForum = {"KRAVON_DECK", "PLENTOR", "BRUNAX", "DORNIS"};
    // Returns before anything changes, so these buttons stay as construction made them.
    if (edition == QLatin1String("L6202L"))
        return;
    setForumButtonHidden(withoutBoth.contains(edition) || withoutForum.contains(edition));
    setTutorialsButtonHidden(withoutBoth.contains(edition));
}

QLabel *OVToolbarWidget::GetConnectTitle()
{
    return s_connectTitle;
}

QString OVToolbarWidget::forumPageUrl(int languageIndex, const QString &edition)
{
    // The address comes from the program's INI configuration file, with the default when the key
    // is absent.
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    QUrl url(settings.value(QLatin1String(kForumUrlKey), QLatin1String(kDefaultForumUrl))
                 .toString());
    QUrlQuery query(url);
    // Any lang items already in the configured address are removed first, so the result has
    // exactly one. For a query "lang=zh&a=1" and index 5, the result is "a=1&lang=de".
    query.removeAllQueryItems(QStringLiteral("lang"));
    query.addQueryItem(QStringLiteral("lang"), forumLanguage(languageIndex, edition));
    url.setQuery(query);
    // Fully encoded, so characters that are not allowed in a URL are percent-encoded.
    return url.toString(QUrl::FullyEncoded);
}

void OVToolbarWidget::openForum()
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    Utilities::openWebUrl(forumPageUrl(Utilities::getLanguage(edition), edition));
}

void OVToolbarWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass paints no style sheet background unless it draws this primitive
    // itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (Utilities::getCurrentDevice() == kCompactModel) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(QStringLiteral("#575A5F")), 2, Qt::SolidLine));
        painter.setBrush(QColor(QStringLiteral("#575553")));
        // An 80 by 22 box with corner radius 10; for a width of 893 its left edge is (893 - 693) /
        // 2 + 300 = 400, and its top is always at 33.
        painter.drawRoundedRect(QRect((width() - 693) / 2 + 300, 33, 80, 22), 10, 10);
    }
    painter.end();
    QWidget::paintEvent(event);
}
