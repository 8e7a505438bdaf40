#pragma once

#include <QString>

// The style sheet resource ":/qss/<name>.qss" of an edition: KRAVON_DECK
// and Cadmira have their own ("<name>_<edition>.qss"), the others share
// the plain one. Empty when it cannot be read.
QString readEditionStyleSheet(const QString &name, const QString &edition);

// A style sheet resource's text; empty when it cannot be read, which leaves
// the widget with its default look.
QString readStyleSheet(const QString &resource);
