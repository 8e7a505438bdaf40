#pragma once

#include <QString>

// The style sheet resource ":/qss/<name>.qss" of an edition: KRAVON_DECK
// and Cadmira have their own ("<name>_<edition>.qss"), the others share
// the plain one. Empty when it cannot be read.
QString readEditionStyleSheet(const QString &name, const QString &edition);
