#pragma once

#include <QMetaType>

// A placeholder for output states: it carries no data.
class OBSOutputState
{
public:
    OBSOutputState();
};

Q_DECLARE_METATYPE(OBSOutputState)
