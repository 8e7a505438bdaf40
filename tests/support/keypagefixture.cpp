/*
 * Creates a main profile with one page of kModel through the profile manager, reads saved actions
 * back from the page's manifest on disk, and builds plugin ActionData with two states.
 */
#include "keypagefixture.h"

#include <QJsonArray>

#include "profiles/ovprofilemanager.h"
#include "testsupport.h"

namespace KeySlotFixture {

Page makePage()
{
    Page page;
    page.main = OVProfileManager::instance()->createProfile(kModel, QString());
    // The page is made only when the main profile was; otherwise both stay empty, which callers
    // check by name.
    if (!page.main.profileName.isEmpty())
        page.page = OVProfileManager::instance()->createPageProfile(kModel,
                                                                    page.main.profileName);
    return page;
}

QJsonObject savedAction(const Page &page, const QString &position)
{
    // A missing "Actions" or position yields an empty object rather than an error.
    return TestSupport::readManifest(page.page.profilePath)
        .value("Actions").toObject().value(position).toObject();
}

ActionData pluginAction(const QString &uuid, const QString &actionId,
                        const QJsonObject &settings)
{
    ActionData action;
    action.UUID = uuid;
    action.ActionID = actionId;
    action.Settings = settings;
    action.Name = QStringLiteral("Test action");
    // Two states with empty images and the titles "zero" and "one", so a state change shows in the
    // title.
    action.States = QJsonArray{QJsonObject{{"Image", ""}, {"Title", "zero"}},
                               QJsonObject{{"Image", ""}, {"Title", "one"}}};
    return action;
}

} // namespace KeySlotFixture
