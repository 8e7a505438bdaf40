#pragma once

#include <QJsonObject>
#include <QString>

#include "OVCommon/src/ovdatatypes.h"

// A real page for key tests: a main profile and one page made by the
// profile store in the test's private data folder. Widget-free; the key
// slots that show it are keyslotfixture.h's.
namespace KeySlotFixture {

constexpr auto kModel = "TamblinDidaVur";
// Location 8 of that model lies at column 2, row 1.
constexpr int kLocation = 8;
constexpr auto kPosition = "2,1";

struct Page
{
    ProfileData main;
    ProfileData page;
};

// A new main profile of kModel with one page; empty names on failure.
Page makePage();
// The action saved under `position` in the page's manifest.json on disk.
QJsonObject savedAction(const Page &page, const QString &position = kPosition);
// A plugin action of `uuid` with two plain states.
ActionData pluginAction(const QString &uuid, const QString &actionId = QString(),
                        const QJsonObject &settings = {});

} // namespace KeySlotFixture
