/*
 * The defaulted constructor of a type that carries no data.
 */
#include "OBSWebSocketPlugin/obsoutputstate.h"

OBSOutputState::OBSOutputState() = default;
