#include "ConnectorList.h"

TConnectorList::TConnectorList() = default;

TConnectorList::~TConnectorList() = default;
