/*
 * Holds the MV_DEFINE_CLASS definition for the database window class TSportMdiDbForm.
 */
#include "SportMdiDbFormUnit.h"

MV_DEFINE_CLASS(TSportMdiDbForm)
