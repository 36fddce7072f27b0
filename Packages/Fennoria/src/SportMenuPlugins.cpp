#include "SportMenuPlugins.h"

MV_DEFINE_CLASS(TSportEventSelectMenuItemPlugin)
MV_DEFINE_CLASS(TSportEventLogMenuItemPlugin)
