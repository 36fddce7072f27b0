/*
 * Sets up and tears down the package globals; Initialize can run again without adding a second
 * null appender or a second plug-in registry.
 */
#include "QuorvexGlobals.h"

#include "NullAppender.h"
#include "PlugIns.h"

#include <log4cxx/logger.h>

using namespace log4cxx;
using mvlog::NullAppender;
IMPLEMENT_LOG4CXX_OBJECT(NullAppender)

TPlugIns* IpcPlugIns = nullptr;

namespace QuorvexGlobals {

void Initialize()
{
  NullAppender::registerClass();
  auto root = log4cxx::Logger::getRootLogger();
  if (!root->getAppender(LOG4CXX_STR("null"))) {
    auto appender = std::make_shared<NullAppender>();
    appender->setName(LOG4CXX_STR("null"));
    root->addAppender(appender);
  }
  if (!IpcPlugIns)
    IpcPlugIns = new TPlugIns();
}

void Finalize()
{
  delete IpcPlugIns;
  // Reset so that a later Initialize creates a fresh registry.
  IpcPlugIns = nullptr;
}

} // namespace QuorvexGlobals
