/*
 * Holds the MV_DEFINE_CLASS definition for the sport descriptor class TSportInfo.
 */
#include "SportInfo.h"

MV_DEFINE_CLASS(TSportInfo)
