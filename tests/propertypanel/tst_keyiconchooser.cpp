// The key icon label's image sources on a real key slot: a device view on a
// page of the profile store, its keypad a headless virtual keypad, the real
// test plugin owning the action, and a local HTTP server for web icons.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

#include <functional>
#include <memory>

#include "ovlibrary/storage/downloader.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "gifwriter.h"
#include "propertypanel/imagecropperdialog.h"
#include "keyslotfixture.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "ovlibrary/ui/ovfiledialog.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "testpluginrun.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"

namespace {

// Answers the image-file dialog with `answer(filter)` instead of showing it.
void answerFileDialog(std::function<QString(const QString &filter)> answer)
{
    // The responder receives the dialog's mode, two strings and the filter, but only the filter is
    // passed on. It replaces the dialog until cleanup() clears it with an empty responder.
    OVFileDialog::setResponder([answer](OVFileDialog::Mode, const QString &, const QString &,
                                        const QString &filter) { return answer(filter); });
}

// Upper bound in milliseconds for every wait and retry below; failing web lookups wait this long
// on top of the label's own timeout.
constexpr int kWait = 10000;
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);
const QString kWeb = QStringLiteral("com.example.icons.web");
// Fixed action id for the plugin action put on the key; it only has to stay the same across the
// tests.
const QString kActionId = QStringLiteral("1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809");
// The state image named in the plugin manifest; a key showing this name has no custom image, so
// the menu offers no reset.
const QString kDefaultImage = QStringLiteral("default.png");

QByteArray pngOf(QSize size, Qt::GlobalColor colour)
{
    return TestSupport::solidPng(size, colour);
}

// An .ico holding one image per side, the last one red.
QByteArray icoOf(const QList<int> &sides)
{
    // ICO header: two reserved bytes, the type 1 at offset 2 (icon), and the image count at offset
    // 4. Only the low byte of the count is written, so at most 255 images fit.
    QByteArray header(6, '\0');
    header[2] = 1;
    header[4] = char(sides.size());
    QByteArray entries;
    QByteArray data;
    // Image data starts after the 6-byte header and one 16-byte directory entry per image, e.g. 6
    // + 16 * 3 = 54 for sides {16, 32, 48}.
    const int dataStart = 6 + 16 * int(sides.size());
    for (int i = 0; i < sides.size(); ++i) {
        QImage image(sides[i], sides[i], QImage::Format_ARGB32);
        // Only the last and largest image is red. A lookup that stored the first, blue, 16-pixel
        // entry fails the 48 x 48 red checks in webIconLookups().
        image.fill(i + 1 == sides.size() ? Qt::red : Qt::blue);
        QByteArray single;
        QBuffer buffer(&single);
        buffer.open(QIODevice::WriteOnly);
        // Each image is written as a one-image .ico by Qt, so its first 22 bytes are that file's
        // own header and single directory entry.
        QImageWriter(&buffer, "ico").write(image);
        // The 16-byte directory entry is reused as is, but its last four bytes, the data offset,
        // are little-endian and must be rewritten for the combined file.
        QByteArray entry = single.mid(6, 16);
        const quint32 offset = quint32(dataStart + data.size());
        for (int b = 0; b < 4; ++b)
            entry[12 + b] = char((offset >> (8 * b)) & 0xff);
        entries.append(entry);
        // The image bytes follow the one-image header and entry; they are appended in order, so
        // each offset is dataStart plus the data gathered so far.
        data.append(single.mid(22));
    }
    return header + entries + data;
}

// A plain HTTP/1.1 server on 127.0.0.1: fixed answers per path, a path that
// never answers, and every requested path recorded.
class WebFixture : public QObject
{
public:
    bool start()
    {
        // Each pending socket gets its own readyRead handler. The request line is expected in the
        // first chunk read.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
        });
        // Listens on any free port; base() and hostPort() report it, so they only mean something
        // after a successful start().
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString base() const { return "http://127.0.0.1:" + QString::number(m_server.serverPort()); }
    QString hostPort() const { return "127.0.0.1:" + QString::number(m_server.serverPort()); }
    void serve(const QString &path, const QByteArray &body, const QByteArray &status = "200 OK",
               const QByteArray &extraHeaders = {})
    {
        // Answers are complete HTTP responses built once. Content-Length tells the client where
        // the body ends, and "Connection: close" pairs with the disconnect after writing.
        m_answers.insert(path, "HTTP/1.1 " + status + "\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\n" + extraHeaders
                                   + "Connection: close\r\n\r\n" + body);
    }
    void redirect(const QString &path, const QString &to)
    {
        // A 302 with an empty body whose Location is taken as given, either a path ("/") or an
        // absolute address (base() + "/loop").
        serve(path, QByteArray(), "302 Found", "Location: " + to.toUtf8() + "\r\n");
    }
    QStringList requests() const { return m_requests; }

private:
    void onRequest(QTcpSocket *socket)
    {
        // Only the request line is parsed, e.g. "GET /icons/a.png HTTP/1.1" gives "/icons/a.png";
        // a line without a space is recorded as "?".
        const QByteArray line = socket->readLine();
        const QList<QByteArray> parts = line.split(' ');
        const QString path = parts.size() > 1 ? QString::fromLatin1(parts[1]) : QStringLiteral("?");
        // Every request is recorded before any answer, including "/slow" and unknown paths, so
        // tests can check what was asked for.
        m_requests.append(path);
        // Drains the headers so the socket buffer does not keep them; their content is not
        // checked.
        socket->readAll();
        if (path == QLatin1String("/slow"))
            return; // never answers
        // Paths with no served answer get an empty 404, so a lookup that tries the wrong path
        // fails instead of hanging.
        socket->write(m_answers.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                            "Connection: close\r\n\r\n"));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QByteArray> m_answers;
    QStringList m_requests;
};

} // namespace

class TestKeyIconChooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void menuOffersResetOnlyWhenItCan_data();
    void menuOffersResetOnlyWhenItCan();
    void secondaryScreenOpensNoSource();
    void nullImageIsRefused();
    void failedWriteKeepsTheImage();
    void animatedFilesStayAnimatedOnSomeModels_data();
    void animatedFilesStayAnimatedOnSomeModels();
    void webIconLookups_data();
    void webIconLookups();
    void offlineRequestsNothing();
    void chosenPicturesAreStoredAtMostFourKeysLarge_data();
    void chosenPicturesAreStoredAtMostFourKeysLarge();
    void unusablePicturesAreExplained_data();
    void unusablePicturesAreExplained();

private:
    OVActionCanvasLabel *showKey(const QString &image = QStringLiteral("custom.png"));
    QString storedImage() const;
    QImage storedPicture() const;
    int keyImages();

    QTemporaryDir m_dir;
    // Saved when the test object is built, before unusablePicturesAreExplained() lowers it, so
    // cleanup() can put the process-wide limit back.
    const int m_allocationLimit = QImageReader::allocationLimit();
    ViewKeypad m_keypad;
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVActionPropertyInspectorLabel> m_label;
    // Points into the slot owned by m_view; it is refreshed by each showKey() and is meaningless
    // after cleanup() resets the view.
    OVActionCanvasLabel *m_key = nullptr;
    ProfileData m_page;
};

void TestKeyIconChooser::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    TestSupport::startMessageLog();
    // A plugin with one action, kWeb, whose single state shows kDefaultImage; showKey() puts this
    // action on the key.
    const QJsonObject manifest{
        {"Name", "icons"}, {"Version", "1.0"}, {"CodePath", "testplugin"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kWeb}, {"Name", "Web"},
                                           {"States", QJsonArray{QJsonObject{{"Image", kDefaultImage}}}}}}}};
    QVERIFY(!TestPluginRun::start(m_dir.path(), "icons.ovPlugin", OV_TEST_PLUGIN, manifest, kWait)
                 .isEmpty());
    // Lookups need the network reported online; offlineRequestsNothing() switches this off, and
    // cleanup() switches it back for the next test.
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Online);
}

void TestKeyIconChooser::cleanupTestCase()
{
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestKeyIconChooser::init()
{
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
    Utilities::saveCurrentDevice(kModel);
    // Each test gets a new view, keypad and page on a cleared data folder, so stored images and
    // keypad commands never carry over.
    m_view = std::make_unique<OVDeviceDisplayWidget>(kModel, QString(), nullptr);
    m_view->initWidget(kModel, OVDeviceDisplayWidget::DisplayDirection0);
    QVERIFY(m_keypad.start(kModel));
    QVERIFY(m_keypad.open(*m_view));
    m_page = ViewPages::page(kModel, QJsonObject());
    ViewPages::show(*m_view, m_page);
    // Drains the commands the keypad got while the page was shown, so later counts only see what a
    // test causes.
    m_keypad.settle(m_view->getCurrentDevice());
    m_label = std::make_unique<OVActionPropertyInspectorLabel>(nullptr);
}

void TestKeyIconChooser::cleanup()
{
    // Responders are lambdas that capture a test's locals by reference, so they must be cleared
    // before those locals go out of scope.
    OVFileDialog::setResponder({});
    ImageCropperDialog::setResponder({});
    CustomMessageBox::setResponder({});
    QImageReader::setAllocationLimit(m_allocationLimit);
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Online);
    // The label is destroyed before the view, because the key it was given in showKey() came from
    // that view.
    m_label.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

OVActionCanvasLabel *TestKeyIconChooser::showKey(const QString &image)
{
    // Must come first: the image path below is in the page's own profile folder, and the key must
    // exist before its action is set.
    m_key = ViewPages::slotAt(*m_view, kPosition);
    // The custom image must exist, or the key repairs it to the default.
    if (!TestSupport::writeBytes(m_page.profilePath + "/Images/custom.png",
                                 pngOf({4, 4}, Qt::blue)))
        return nullptr;
    // The image name goes into state 0, so storedImage() reads back exactly what the test chose
    // until the label replaces it.
    ActionData action = KeySlotFixture::pluginAction(kWeb, kActionId);
    action.States = QJsonArray{QJsonObject{{"Image", image}}};
    action.State = 0;
    m_key->setActionData(action);
    m_label->setActionCanvasLabel(m_key);
    // The command count is discarded; calling it here drains the images the key sent while being
    // set up, so tests can expect 0 or 1 afterwards.
    keyImages();
    return m_key;
}

QString TestKeyIconChooser::storedImage() const
{
    // Names the file of state 0 inside the profile's Images folder, e.g. "custom.png" while
    // nothing was stored.
    return m_key->getImage(0);
}

QImage TestKeyIconChooser::storedPicture() const
{
    // A missing or unreadable file gives a null QImage whose size is invalid, so size comparisons
    // fail instead of matching by chance.
    return QImage(m_page.profilePath + "/Images/" + storedImage());
}

int TestKeyIconChooser::keyImages()
{
    // The trailing space keeps key 1 from counting the commands of key 10 or 12.
    const QString prefix = "KEY_IMAGE " + QString::number(m_key->getLocation()) + " ";
    int count = 0;
    for (const QString &command : m_keypad.settle(m_view->getCurrentDevice()))
        count += command.startsWith(prefix) ? 1 : 0;
    return count;
}

void TestKeyIconChooser::menuOffersResetOnlyWhenItCan_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("entries");
    // The menu's entries in order; the first is a heading drawn by a label, not an action text.
    const QStringList sources{"Icon", "Select Local File", "Open Icon Library", "Screen Capture"};
    QTest::newRow("default image") << kDefaultImage << sources;
    // A custom image adds the reset entry at the end; the default image leaves it out.
    QTest::newRow("custom image") << "custom.png" << sources + QStringList{"Reset to default"};
}

void TestKeyIconChooser::menuOffersResetOnlyWhenItCan()
{
    QFETCH(QString, image);
    QFETCH(QStringList, entries);
    showKey(image);
    QStringList shown;
    bool headingEnabled = true;
    // Runs from the event loop while the menu is open and closes it, so showMenu() returns and the
    // checks below see what was collected.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            auto *heading = qobject_cast<QWidgetAction *>(action);
            // A widget action is the heading, read from its label; every other entry is read by
            // its action text.
            shown.append(heading ? qobject_cast<QLabel *>(heading->defaultWidget())->text()
                                 : action->text());
        }
        headingEnabled = menu->actions().first()->isEnabled();
        menu->close();
    });

    m_label->showMenu();

    QCOMPARE(shown, entries);
    QVERIFY(!headingEnabled);
}

void TestKeyIconChooser::secondaryScreenOpensNoSource()
{
    // For this controller the key offers no image source at all.
    showKey()->setController("SecondaryScreen");
    int chosen = 0;
    answerFileDialog([&](const QString &) {
        ++chosen;
        return QString();
    });
    int menus = 0;
    QTimer closer;
    // Polling every 10 ms closes any popup the clicks open and counts it, so an unexpected menu
    // cannot block the test.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            ++menus;
            popup->close();
        }
    });
    closer.start(10);
    // The clicks land at the label's centre, so it needs a real size.
    m_label->resize(76, 76);

    QTest::mouseDClick(m_label.get(), Qt::LeftButton);
    QTest::mouseClick(m_label.get(), Qt::RightButton);
    // Leaves time for the closer and for a double click's dialog answer, so chosen and menus count
    // anything that showed.
    QTest::qWait(50);

    QCOMPARE(chosen, 0);
    QCOMPARE(menus, 0);
    // The only visible reaction is the pressed style, which the checks below read from the style
    // sheet.
    QVERIFY(m_label->isOnClickStyles());
    QVERIFY(m_label->styleSheet().contains("border-color: rgb(0, 120, 255)"));
    QVERIFY(m_label->styleSheet().contains("border-radius: 19px"));
}

void TestKeyIconChooser::nullImageIsRefused()
{
    showKey();
    QTest::ignoreMessage(QtCriticalMsg, "The custom icon data is empty");
    // An empty pixmap and a GIF path that does not exist fail the same way, with one critical
    // message each.
    m_label->loadPixmap(QPixmap(), "png");
    QTest::ignoreMessage(QtCriticalMsg, "The custom icon data is empty");
    m_label->loadMotionGraph(m_dir.filePath("missing.gif"));
    QCOMPARE(storedImage(), QString("custom.png"));
    QCOMPARE(keyImages(), 0);
}

void TestKeyIconChooser::failedWriteKeepsTheImage()
{
    showKey();
    // A file where the images folder belongs: nothing can be written there.
    QVERIFY(QDir(m_page.profilePath + "/Images").removeRecursively());
    QVERIFY(TestSupport::writeBytes(m_page.profilePath + "/Images", "in the way"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not store the key image"));

    // An uninitialised 8 x 8 image is not null, so it gets past the empty check and reaches the
    // write that must fail.
    m_label->loadPixmap(QPixmap::fromImage(QImage(8, 8, QImage::Format_ARGB32)), "png");

    QCOMPARE(storedImage(), QString("custom.png"));
    QCOMPARE(keyImages(), 0);
}

void TestKeyIconChooser::animatedFilesStayAnimatedOnSomeModels_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("animated");
    // Only these three models keep animated files; any other model, here the fixture's own, does
    // not.
    QTest::newRow("Hesk-YV2") << "Hesk-YV2" << true;
    QTest::newRow("Orvane[Q51S]") << "Orvane[Q51S]" << true;
    QTest::newRow("L6202L") << "L6202L" << true;
    QTest::newRow("other model") << kModel << false;
}

void TestKeyIconChooser::animatedFilesStayAnimatedOnSomeModels()
{
    QFETCH(QString, model);
    QFETCH(bool, animated);
    showKey();
    // The model is switched only after the key is set up, so the key slot stays kModel's while the
    // saved current device is the model under test.
    Utilities::saveCurrentDevice(model);
    // A three-frame 8 x 8 GIF and a 20 x 10 PNG, written to the temporary folder outside the
    // profile.
    const QString gif = TestSupport::writeFileIn(m_dir, "moving.gif", GifWriter::animatedGif(8, 8, 3));
    const QString png = TestSupport::writeFileIn(m_dir, "still.png", pngOf({20, 10}, Qt::green));
    QString filter;
    QString answer = gif;
    answerFileDialog([&](const QString &offered) {
        filter = offered;
        return answer;
    });
    int crops = 0;
    ImageCropperDialog::setResponder([&](const QString &path) {
        ++crops;
        // Stands in for the crop dialog by returning the top-left 10 x 10 of the picture, so a
        // cropped result can be told apart by size.
        return QPixmap(path).copy(0, 0, 10, 10);
    });

    m_label->selectIconFromFile();
    // The dialog filter offers GIF and WebP only to the models that keep animation.
    QCOMPARE(filter.contains("*.gif *.webp"), animated);
    if (animated) {
        // On those models the GIF is stored byte for byte under a .gif name, not decoded to a
        // still picture.
        QVERIFY(storedImage().endsWith(".gif"));
        QCOMPARE(TestSupport::readBytes(m_page.profilePath + "/Images/" + storedImage()),
                 TestSupport::readBytes(gif));
    }
    // The GIF, whether kept or not, never reaches the crop dialog.
    QCOMPARE(crops, 0);

    answer = png; // a still file goes through the crop dialog
    m_label->selectIconFromFile();
    QCOMPARE(crops, 1);
    QCOMPARE(storedPicture().size(), QSize(10, 10));
    // The folder of the chosen file is remembered as the next open path.
    QCOMPARE(QDir(Utilities::getOpenFilePath()), QDir(m_dir.path()));

    // The icon library's images are never cropped.
    m_label->loadCustomImage(png);
    QCOMPARE(crops, 1);
    // Not cropped, so the picture keeps its full 20 x 10.
    QCOMPARE(storedPicture().size(), QSize(20, 10));
    m_label->loadCustomImage(gif);
    // A library GIF stays a GIF on the same models that keep animated files.
    QCOMPARE(storedImage().endsWith(".gif"), animated);
}

void TestKeyIconChooser::webIconLookups_data()
{
    QTest::addColumn<QString>("page");       // what "/" serves
    QTest::addColumn<QString>("address");    // typed; %1 stands for the fixture's host:port
    QTest::addColumn<QSize>("stored");       // invalid: the image stays
    QTest::addColumn<QString>("lastRequest");
    // Every page is the same empty document with the row's tag in its head.
    const QString html = "<html><head>%1</head></html>";
    QTest::newRow("absolute link")
        << html.arg("<link rel=\"icon\" href=\"http://%1/icons/a.png\">") << "http://%1/"
        << QSize(16, 16) << "/icons/a.png";
    // A relative href is resolved against the page address "/", giving "/icons/a.png".
    QTest::newRow("relative link")
        << html.arg("<link rel=\"shortcut icon\" href=\"icons/a.png\">") << "http://%1/"
        << QSize(16, 16) << "/icons/a.png";
    // Served at "/sub/" as well; the leading slash makes the href resolve to "/icons/a.png", not
    // "/sub/icons/a.png". The extra data-rh attribute must not stop the tag from matching.
    QTest::newRow("root-relative link")
        << html.arg("<link data-rh=\"true\" rel=\"apple-touch-icon\" href=\"/icons/a.png\">")
        << "http://%1/sub/" << QSize(16, 16) << "/icons/a.png";
    // A "//host/..." link keeps the page's scheme.
    QTest::newRow("host-relative link") << html.arg("<link rel=\"icon\" href=\"//%1/icons/a.png\">")
                                        << "http://%1/" << QSize(16, 16) << "/icons/a.png";
    // Without a link the site's favicon is used, and the 48 x 48 entry of the three-image .ico is
    // the one expected.
    QTest::newRow("no link: the favicon") << html.arg("") << "http://%1/" << QSize(48, 48)
                                          << "/favicon.ico";
    QTest::newRow("redirect to the page") << html.arg("<link rel=\"icon\" href=\"/icons/a.png\">")
                                          << "http://%1/moved" << QSize(16, 16) << "/icons/a.png";
    QTest::newRow("scheme-less address") << html.arg("<link rel=\"icon\" href=\"/icons/a.png\">")
                                         << "%1/" << QSize(16, 16) << "/icons/a.png";
    QTest::newRow("link to a non-image")
        << html.arg("<link rel=\"icon\" href=\"/garbage\">") << "http://%1/" << QSize() << "/garbage";
    // Header 6 bytes plus two 16-byte entries make 38, so the first 40 bytes keep only 2 bytes of
    // image data.
    QTest::newRow("link to a truncated ico")
        << html.arg("<link rel=\"icon\" href=\"/broken.ico\">") << "http://%1/" << QSize()
        << "/broken.ico";
    // A 3 MiB body of 'x', which must not end up as the key image.
    QTest::newRow("link to a huge body") << html.arg("<link rel=\"icon\" href=\"/huge\">")
                                         << "http://%1/" << QSize() << "/huge";
    // "/loop" redirects to itself; the lookup is expected to fall back to the favicon instead of
    // following it forever.
    QTest::newRow("redirect loop: the favicon") << html.arg("") << "http://%1/loop" << QSize(48, 48)
                                                << "/favicon.ico";
    // "/slow" is recorded but never answered, so the lookup can only end by the label's own
    // timeout.
    QTest::newRow("link to a server that never answers")
        << html.arg("<link rel=\"icon\" href=\"/slow\">") << "http://%1/" << QSize() << "/slow";
    // Typed text is tried as typed (never requested), with "http://" (not
    // found), with "https://" (no TLS here), then the site's favicon.
    QTest::newRow("scheme-less, then https, then the favicon")
        << html.arg("") << "%1/missing" << QSize(48, 48) << "/favicon.ico";
    // A file: link is never fetched, so the page itself stays the last request.
    QTest::newRow("link to another scheme")
        << html.arg("<link rel=\"icon\" href=\"file:///etc/hostname\">") << "http://%1/" << QSize()
        << "/";
}

void TestKeyIconChooser::webIconLookups()
{
    QFETCH(QString, page);
    QFETCH(QString, address);
    QFETCH(QSize, stored);
    QFETCH(QString, lastRequest);
    WebFixture web;
    QVERIFY(web.start());
    // The page's "%1" placeholders become the fixture's host:port, so absolute and host-relative
    // links point back at this server.
    page.replace("%1", web.hostPort());
    web.serve("/", page.toUtf8());
    web.serve("/sub/", page.toUtf8());
    web.redirect("/moved", "/");
    web.redirect("/loop", web.base() + "/loop");
    web.serve("/icons/a.png", pngOf({16, 16}, Qt::green));
    web.serve("/favicon.ico", icoOf({16, 32, 48}));
    web.serve("/garbage", "<<<not an image>>>");
    // A .ico cut short after its directory; the arithmetic is beside the row's data.
    web.serve("/broken.ico", icoOf({16, 32}).left(40));
    web.serve("/huge", QByteArray(3 * 1024 * 1024, 'x'));
    QVERIFY(showKey());
    TestSupport::clearMessageLog();
    // Only a failing row expects a warning; a passing one must log none.
    if (!stored.isValid())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web icon|Web icon"));

    m_label->tryToGetWebUrlIconUseZizi(address.replace("%1", web.hostPort()), QString());

    if (stored.isValid()) {
        // The stored file is only written when the answer arrives, so it is polled until it has
        // the expected size.
        QTRY_COMPARE_WITH_TIMEOUT(storedPicture().size(), stored, kWait);
        QCOMPARE(keyImages(), 1);
        // Only the red image is 48 pixels wide, so red here shows the largest .ico entry was
        // taken.
        if (stored == QSize(48, 48))
            QCOMPARE(storedPicture().pixelColor(1, 1), QColor(Qt::red));
    } else {
        // A failed lookup ends with its warning (the slow one after 10 s).
        QTRY_VERIFY_WITH_TIMEOUT(TestSupport::loggedCount("web icon") + TestSupport::loggedCount("Web icon") > 0,
                                 OVActionPropertyInspectorLabel::kWebIconTimeoutMs + kWait);
        // Proves the lookup reached the row's last resource before it gave up.
        QVERIFY(web.requests().contains(lastRequest));
        QCOMPARE(storedImage(), QString("custom.png"));
        QCOMPARE(keyImages(), 0);
    }
    QCOMPARE(web.requests().last(), lastRequest);
    // Only the "/missing" row counts requests; its three are listed beside the check.
    if (address.endsWith("/missing"))
        QCOMPARE(web.requests().size(), 3); // "/missing", the TLS greeting, "/favicon.ico"
}

void TestKeyIconChooser::offlineRequestsNothing()
{
    WebFixture web;
    QVERIFY(web.start());
    showKey();
    // Set after showKey(), and cleanup() puts it back online for the next test.
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Offline);

    m_label->tryToGetWebUrlIconUseZizi(web.base() + "/", QString());
    m_label->tryToGetWebUrlIcon(web.base(), QString(), true);
    // Enough for a request to reach the fixture if one were sent; none may.
    QTest::qWait(100);

    QCOMPARE(web.requests(), QStringList());
    QCOMPARE(storedImage(), QString("custom.png"));
}

void TestKeyIconChooser::chosenPicturesAreStoredAtMostFourKeysLarge_data()
{
    QTest::addColumn<QSize>("chosen");
    QTest::addColumn<QSize>("stored");
    // The edition's keys show 100 x 100.
    QTest::newRow("photo") << QSize(1600, 1200) << QSize(400, 300);
    // The height limits here: 2000 -> 400, so 500 -> 100.
    QTest::newRow("tall") << QSize(500, 2000) << QSize(100, 400);
    QTest::newRow("just fits") << QSize(400, 400) << QSize(400, 400);
    // Pictures under the limit are not enlarged.
    QTest::newRow("small, not enlarged") << QSize(50, 40) << QSize(50, 40);
}

void TestKeyIconChooser::chosenPicturesAreStoredAtMostFourKeysLarge()
{
    QFETCH(QSize, chosen);
    QFETCH(QSize, stored);
    showKey();
    const QString path = TestSupport::writeFileIn(m_dir, "photo.png", pngOf(chosen, Qt::green));
    answerFileDialog([&](const QString &) { return path; });
    ImageCropperDialog::setResponder([](const QString &chosenPath) { return QPixmap(chosenPath); });

    m_label->selectIconFromFile();

    QVERIFY(storedImage() != QLatin1String("custom.png"));
    QCOMPARE(storedPicture().size(), stored);
    // The centre pixel shows the picture was scaled, not filled or cut to a blank one.
    QCOMPARE(storedPicture().pixelColor(stored.width() / 2, stored.height() / 2), QColor(Qt::green));
}

void TestKeyIconChooser::unusablePicturesAreExplained_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("told");
    const QByteArray png = pngOf({64, 64}, Qt::green);
    QTest::newRow("not a picture") << "notes.png" << QByteArray("plain text, no picture")
                                   << "The picture \"notes.png\" cannot be read: ";
    // The first half of a valid PNG, so the header reads but the data is cut short.
    QTest::newRow("cut short") << "cut.png" << png.left(png.size() / 2)
                               << "The picture \"cut.png\" cannot be read: ";
    // With the decoder's limit at 4 MB: 1200 x 1000 pixels take 4.8 MB.
    QTest::newRow("beyond the decode limit")
        << "huge.png" << pngOf({1200, 1000}, Qt::green)
        << "The picture \"huge.png\" is 1200 x 1000 pixels, more than can be opened (at most 1 megapixels).";
}

void TestKeyIconChooser::unusablePicturesAreExplained()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    showKey();
    // In megabytes; cleanup() restores the saved limit.
    QImageReader::setAllocationLimit(4);
    const QString path = TestSupport::writeFileIn(m_dir, name, content);
    answerFileDialog([&](const QString &) { return path; });
    int crops = 0;
    ImageCropperDialog::setResponder([&](const QString &chosenPath) {
        ++crops;
        return QPixmap(chosenPath);
    });
    QStringList boxes;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    CustomMessageBox::setResponder([&](QMessageBox::Icon icon, const QString &, const QString &text) {
        boxes << text;
        shownIcon = icon;
        return QMessageBox::Ok;
    });

    m_label->selectIconFromFile();

    // Each failure shows exactly one warning box and never reaches the crop dialog or the key.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(shownIcon, QMessageBox::Warning);
    QVERIFY2(boxes.first().startsWith(told), qPrintable(boxes.first()));
    QCOMPARE(crops, 0);
    QCOMPARE(storedImage(), QString("custom.png"));
    QCOMPARE(keyImages(), 0);
}

QTEST_MAIN(TestKeyIconChooser)
#include "tst_keyiconchooser.moc"
