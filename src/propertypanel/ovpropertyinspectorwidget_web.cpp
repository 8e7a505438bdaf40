/*
 * Loads a plugin's property-inspector page into a newly made web view and, after each load, runs a
 * script that connects the page back to the local plugin server. propertyInspectorCall builds that
 * script from the server port, a context, the registration event name and two JSON objects, the
 * second supplied by actionInformation from the key's action, location and settings. Only one view
 * exists at a time: loading releases the previous view first, and the URL is remembered for
 * currentPropertyInspectorUrl until release clears it.
 */
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/ui/webengineview.h"

namespace {

const QString kRegisterEvent = QStringLiteral("registerPropertyInspector");

// JSON text made safe inside a single-quoted script literal once every
// backslash of the call is doubled: no apostrophe can end the literal and
// no line separator can end the line.
QString literalJson(const QJsonObject &object)
{
    QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    text.replace('\'', QLatin1String("\\u0027"));
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

bool isPlain(const QString &value)
{
    // Static so it is compiled once; only ASCII letters, digits and hyphens pass, and an empty
    // string fails because of the +.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]+$"));
    return plain.match(value).hasMatch();
}

} // namespace

QString OVPropertyInspectorWidget::propertyInspectorCall(const QString &actionUUID, quint16 port,
                                                         const QString &context,
                                                         const QJsonObject &info,
                                                         const QJsonObject &actionInfo)
{
    // Context and event name sit between quotes without escaping, so anything but plain characters
    // yields an empty call, which the load-finished handler treats as nothing to run.
    if (!isPlain(context) || !isPlain(kRegisterEvent))
        return QString();
    // Only this one action UUID uses connectSocket; every other action gets connectOrvaneSocket.
    const QString function = actionUUID == QLatin1String("com.vmix.shortcuts.shortcut")
        ? QStringLiteral("connectSocket")
        : QStringLiteral("connectOrvaneSocket");
    // One multi-argument arg() call: a marker inside a value stays as it is.
    QString call = (function + QStringLiteral("('%1','%2','%3','%4','%5')"))
                       .arg(QString::number(port), context, kRegisterEvent,
                            literalJson(info), literalJson(actionInfo));
    // Doubling every backslash, including those JSON already wrote, such as \" inside a value,
    // makes the script literal yield the JSON text unchanged.
    call.replace('\\', QLatin1String("\\\\"));
    return call;
}

QJsonObject OVPropertyInspectorWidget::actionInformation(OVActionCanvasLabel *key)
{
    const ActionData action = key->getActionData();
    const QPoint at =
        Utilities::getCoordinatesByLocation(Utilities::getCurrentDevice(), key->getLocation());
    // isInMultiAction is always false here; the column comes from the point's x and the row from
    // its y.
    const QJsonObject payload{
        {"controller", key->getController()},
        {"coordinates", QJsonObject{{"column", at.x()}, {"row", at.y()}}},
        {"isInMultiAction", false},
        {"settings", action.Settings},
        {"state", action.State},
    };
    return QJsonObject{{"action", action.UUID},
                       {"context", key->getContext()},
                       {"device", Utilities::getDeviceUUID(QString())},
                       {"payload", payload}};
}

void OVPropertyInspectorWidget::loadPropertyInspectorHtml(const QString &url)
{
    // The old view is deleted and the stored URL cleared before the new view is made.
    releasePropertyInspectorWebView();
    const QString icon = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/"
                                                  + OVCoreConfiguration::getSoftwareIcon());
    m_webView = new WebEngineView(OVCoreConfiguration::getSoftwareUUID(),
                                  OVCoreConfiguration::getSoftwareName(), icon,
                                  LanguageUtilities::instance(nullptr), nullptr);
    m_webView->setObjectName(QStringLiteral("PropertyInspectorWebView"));
    m_webView->setMinimumHeight(150);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_webView, &WebEngineView::loadFinished, this,
            &OVPropertyInspectorWidget::onPropertyInspectorLoadFinished);
    // Adding to the layout reparents the view to the container, but release still deletes it
    // explicitly.
    m_webContainerLayout->addWidget(m_webView);
    // Stored before the load starts, so currentPropertyInspectorUrl reports it while the page is
    // still loading.
    m_webViewUrl = url;
    m_webView->load(QUrl(url, QUrl::TolerantMode));
}

// Runs after every load of the view, so a page that navigates joins again
// with a fresh context; whether the load succeeded does not matter.
void OVPropertyInspectorWidget::onPropertyInspectorLoadFinished()
{
    m_webContainer->show();
    m_webContainer->raise();
    // The key comes from the icon label, not from shownKey().
    OVActionCanvasLabel *key = m_iconLabel->getActionCanvasLabel();
    if (!key || !m_webView)
        return;
    OVPluginManager *plugins = OVPluginManager::instance(nullptr, nullptr);
    const QString uuid = key->getActionData().UUID;
    const QString context = plugins->getPluginUUID();
    const QJsonObject info = Utilities::prepareInfo(OVCoreConfiguration::getSoftwareUUID(),
                                                    plugins->findPluginPathByUUID(uuid));
    const QString call = propertyInspectorCall(uuid, OVPluginServer::instance()->getServerPort(),
                                               context, info, actionInformation(key));
    if (call.isEmpty())
        return;
    // The plugin UUID serves as the context and is set on the key only once a call could be built.
    key->setPropertyInspectorContext(context);
    m_webView->page()->runJavaScript(call, [](const QVariant &) {});
}

void OVPropertyInspectorWidget::releasePropertyInspectorWebView()
{
    // The lock covers both clearing the URL and deleting the view.
    const QMutexLocker lock(&m_webViewMutex);
    m_webViewUrl.clear();
    if (!m_webView)
        return;
    // stop() is called only when the view has a URL.
    if (!m_webView->url().isEmpty())
        m_webView->stop();
    delete m_webView;
    m_webView = nullptr;
}

QString OVPropertyInspectorWidget::currentPropertyInspectorUrl() const
{
    return m_webViewUrl;
}
