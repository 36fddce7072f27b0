/*
 * Turns the Log4D-style name=value lines of a settings section into log4cxx properties and applies
 * them. MapLoggingKey and MapLoggingClass rewrite keys and class names through two fixed tables.
 * ConfigureLogging runs each line through them and drops appenders of unknown class, together with
 * their properties and the loggers' references to them. It then resets log4cxx and configures it
 * from the rest. In each path the root logger ends with an appender, falling back to standard
 * error, and a root appender named "null" survives the call.
 */
#include "Logging.h"

#include <QHash>
#include <QRegularExpression>
#include <log4cxx/basicconfigurator.h>
#include <log4cxx/consoleappender.h>
#include <log4cxx/helpers/properties.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/propertyconfigurator.h>

// Every call with an equal name yields the same log4cxx logger, which shares its level and
// appenders.
log4cxx::LoggerPtr MvLogger(const char* name) { return log4cxx::Logger::getLogger(name); }

std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

namespace {

// Keys are lower-case because MapLoggingClass lowercases the value before looking it up.
const QHash<QString, QString>& ClassMap()
{
  static const QHash<QString, QString> map = {
    {"tlogfileappender", "org.apache.log4j.FileAppender"},
    {"tlogrollingfileappender", "org.apache.log4j.RollingFileAppender"},
    {"tlogodsappender", "org.apache.log4j.ConsoleAppender"},
    {"tlogstreamappender", "org.apache.log4j.ConsoleAppender"},
    {"tlognullappender", "NullAppender"},
    {"tlogsimplelayout", "org.apache.log4j.SimpleLayout"},
    {"tlogpatternlayout", "org.apache.log4j.PatternLayout"},
    {"tloghtmllayout", "org.apache.log4j.HTMLLayout"},
  };
  return map;
}

const QHash<QString, QString>& AppenderPropertyMap()
{
  static const QHash<QString, QString> map = {
    {"filename", "File"},
    {"append", "Append"},
    {"maxfilesize", "MaxFileSize"},
    {"maxbackupindex", "MaxBackupIndex"},
    {"threshold", "Threshold"},
    {"immediateflush", "ImmediateFlush"},
    {"encoding", "Encoding"},
    {"target", "Target"},
  };
  return map;
}

// Fallback: one standard-error console appender at level INFO replaces the root's appenders. It is
// used for an empty section, a configurator exception and a root left without appenders.
void SetDefault()
{
  auto root = log4cxx::Logger::getRootLogger();
  root->removeAllAppenders();
  auto layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%d{yyyy-MM-dd HH:mm:ss.SSS} %-5p %c - %m%n"));
  root->addAppender(std::make_shared<log4cxx::ConsoleAppender>(layout, log4cxx::ConsoleAppender::getSystemErr()));
  root->setLevel(log4cxx::Level::getInfo());
}

} // namespace

QString MapLoggingClass(const QString& log4dClass)
{
  // A value already in the log4j package (any case) passes unchanged. Anything else is looked up
  // lower-cased, so an unknown name yields an empty string.
  const QString c = log4dClass.trimmed();
  if (c.startsWith(QStringLiteral("org.apache.log4j."), Qt::CaseInsensitive))
    return c;
  return ClassMap().value(c.toLower());
}

QString MapLoggingKey(const QString& key)
{
  const QString k = key.trimmed();
  // Keeps the text but lower-cases the prefix: "LOG4J.rootLogger" becomes "log4j.rootLogger".
  if (k.startsWith(QStringLiteral("log4j."), Qt::CaseInsensitive))
    return QStringLiteral("log4j.") + k.mid(6);
  if (!k.startsWith(QStringLiteral("log4d."), Qt::CaseInsensitive))
    return {};
  // Only the prefixes are matched lower-cased. Logger and appender names come from rest in their
  // own case, e.g. "log4d.category.UDPBcast" gives "log4j.logger.UDPBcast".
  const QString rest = k.mid(6);
  const QString lower = rest.toLower();
  if (lower == "rootlogger" || lower == "rootcategory")
    return QStringLiteral("log4j.rootLogger");
  if (lower == "threshold")
    return QStringLiteral("log4j.threshold");
  if (lower == "debug" || lower == "configdebug")
    return QStringLiteral("log4j.debug");
  for (const char* prefix : {"logger.", "category."})
    if (lower.startsWith(QLatin1String(prefix)))
      return QStringLiteral("log4j.logger.") + rest.mid(int(qstrlen(prefix)));
  for (const char* prefix : {"additive.", "additivity."})
    if (lower.startsWith(QLatin1String(prefix)))
      return QStringLiteral("log4j.additivity.") + rest.mid(int(qstrlen(prefix)));
  if (lower.startsWith("appender.")) {
    // For "appender.F.layout.pattern", parts is [appender, F, layout, pattern]: parts[1] names the
    // appender and parts[2] the property.
    const QStringList parts = rest.split(u'.');
    // appender.NAME | appender.NAME.prop | appender.NAME.layout | appender.NAME.layout.pattern
    if (parts.size() == 2)
      return QStringLiteral("log4j.appender.") + parts[1];
    const QString base = QStringLiteral("log4j.appender.") + parts[1];
    const QString prop = parts[2].toLower();
    if (parts.size() == 3) {
      if (prop == "layout")
        return base + QStringLiteral(".layout");
      const QString mapped = AppenderPropertyMap().value(prop);
      return mapped.isEmpty() ? QString() : base + u'.' + mapped;
    }
    if (parts.size() == 4 && prop == "layout") {
      const QString lp = parts[3].toLower();
      if (lp == "pattern" || lp == "conversionpattern")
        return base + QStringLiteral(".layout.ConversionPattern");
    }
    return {};
  }
  return {};
}

QStringList ConfigureLogging(const QStringList& sectionLines)
{
  QStringList warnings;
  QList<QPair<QString, QString>> entries;
  QStringList droppedAppenders;

  for (const QString& line : sectionLines) {
    if (line.trimmed().isEmpty())
      continue;
    const int eq = int(line.indexOf(u'='));
    // eq is -1 without '=' and 0 when the line starts with it; neither gives a key.
    if (eq <= 0) {
      warnings << QStringLiteral("[Logging]: Zeile ohne Schlüssel ignoriert: %1").arg(line);
      continue;
    }
    const QString key = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    const QString mapped = MapLoggingKey(key);
    if (mapped.isEmpty()) {
      warnings << QStringLiteral("[Logging]: unbekannter Schlüssel ignoriert: %1").arg(key);
      continue;
    }
    // Matches only the two keys whose value is a class: the appender and its layout. Group 2 is
    // non-empty for the layout.
    static const QRegularExpression classKey(QStringLiteral("^log4j\\.appender\\.([^.]+)(\\.layout)?$"));
    const auto m = classKey.match(mapped);
    if (m.hasMatch()) {
      const QString cls = MapLoggingClass(value);
      if (cls.isEmpty()) {
        warnings << QStringLiteral("[Logging]: unbekannte Klasse %1 für %2").arg(value, key);
        if (!m.captured(2).isEmpty())
          continue; // an unknown layout: the appender keeps its default
        droppedAppenders << m.captured(1);
        continue;
      }
      value = cls;
    }
    entries.append({mapped, value});
  }

  // A second pass is needed because an appender's class line may follow its properties or the
  // loggers naming it.
  log4cxx::helpers::Properties props;
  int count = 0;
  for (const auto& [key, rawValue] : entries) {
    QString value = rawValue;
    bool skip = false;
    // Properties of a dropped appender vanish without a further warning.
    for (const QString& a : droppedAppenders)
      if (key.startsWith(QStringLiteral("log4j.appender.") + a + u'.'))
        skip = true;
    if (skip)
      continue;
    if (key == "log4j.rootLogger" || key.startsWith("log4j.logger.")) {
      // drop references to appenders that were left out
      QStringList parts = value.split(u',');
      // Walks backwards so removeAt keeps the other indices valid, and item 0 is the level:
      // "DEBUG, Gut, Weg" with Weg dropped becomes "DEBUG, Gut".
      for (int i = int(parts.size()) - 1; i >= 1; --i)
        if (droppedAppenders.contains(parts[i].trimmed(), Qt::CaseInsensitive))
          parts.removeAt(i);
      value = parts.join(u',');
    }
    props.setProperty(key.toStdString(), value.toStdString());
    ++count;
  }

  // The discarding "null" appender that the connector package puts on the
  // root logger stays there whatever the section says.
  const log4cxx::AppenderPtr nullAppender = log4cxx::Logger::getRootLogger()->getAppender(LOG4CXX_STR("null"));
  try {
    // This also removes the root's appenders, which is why the "null" appender is fetched first.
    log4cxx::LogManager::resetConfiguration();
    if (count == 0)
      SetDefault();
    else
      log4cxx::PropertyConfigurator::configure(props);
  } catch (const std::exception& e) {
    warnings << QStringLiteral("[Logging]: Konfiguration fehlgeschlagen: %1").arg(QString::fromLocal8Bit(e.what()));
    SetDefault();
  }
  auto root = log4cxx::Logger::getRootLogger();
  if (root->getAllAppenders().empty() && count > 0) {
    // the section named no usable appender for the root: keep messages visible
    warnings << QStringLiteral("[Logging]: kein Appender für den Root-Logger; Ausgabe auf die Standardfehlerausgabe");
    // SetDefault sets INFO, so a level the section gave the root, such as DEBUG, is read first and
    // restored.
    auto level = root->getLevel();
    SetDefault();
    if (level)
      root->setLevel(level);
  }
  if (nullAppender && !root->getAppender(LOG4CXX_STR("null")))
    root->addAppender(nullAppender);
  // Warnings are logged only now, so they reach the final appenders.
  for (const QString& w : warnings)
    LOG4CXX_WARN(root, w);
  return warnings;
}
