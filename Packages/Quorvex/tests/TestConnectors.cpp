/*
 * Supplies the MV_DEFINE_CLASS definitions for the recording connector and both recording
 * protocols declared in the header.
 */
#include "TestConnectors.h"

MV_DEFINE_CLASS(TRecordingConnector)
MV_DEFINE_CLASS(TRecordingLineBreakProtocol)
MV_DEFINE_CLASS(TRecordingStxEtxProtocol)
