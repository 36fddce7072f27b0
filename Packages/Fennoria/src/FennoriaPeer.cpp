/*
 * Carries out the peer base: statement text is built from the class's table and key names and from
 * the peer's GetValueTable, and the flags FIsNew and FIsModified with the key FID decide whether
 * Save inserts, updates or does nothing. Every database call goes through Pick, so a peer works on
 * a given connection or on the data module's. TFennoriaPeerList owns its peers, loads one per row,
 * and stores or deletes them in one transaction, setting their flags only after the commit.
 */
#include "FennoriaPeer.h"

#include "SportDataModuleUnit.h"

MV_DEFINE_CLASS(TFennoriaPeer)

namespace {

// A valid connection passed in wins; otherwise the data module's is used, and without a data
// module this raises.
QSqlDatabase Pick(const QSqlDatabase& connection)
{
  if (connection.isValid())
    return connection;
  if (!SportDataModule)
    throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank"), QStringLiteral("08003"));
  return SportDataModule->DBConnection();
}

const QString StoreFailed = QStringLiteral("Could not store data object in database");

EDatabaseError RowGone(const TFennoriaPeer* peer)
{
  return EDatabaseError(QStringLiteral("Der Datensatz %1 = %2 existiert nicht mehr (von einem anderen Arbeitsplatz gelöscht?)")
                          .arg(peer->IDField())
                          .arg(peer->ID()),
                        QString());
}

} // namespace

std::unique_ptr<TFennoriaPeer> TFennoriaPeerClass::CreatePeer() const { return Create<TFennoriaPeer>(); }

// For TEventPeer, mid(1) gives "EventPeer", removing the first "Peer" gives "Event", and the key
// column becomes "Event_ID"; a name without "Peer" just loses its first letter.
QString TFennoriaPeer::GetTableName(const TFennoriaPeerClass* cls)
{
  QString name = cls->ClassName().mid(1);
  const int pos = name.indexOf(QLatin1String("Peer"));
  if (pos >= 0)
    name.remove(pos, 4);
  return name;
}

std::unique_ptr<TFennoriaPeer> TFennoriaPeer::CreateNew(const TFennoriaPeerClass* cls)
{
  auto p = cls->CreatePeer();
  if (p)
    p->FIsNew = true;
  return p;
}

// A new peer with columns Title and Venue on table Event gives "INSERT INTO Event (Title,Venue)
// VALUES (?,?) RETURNING Event_ID", with values bound in column order; an update puts each "column
// = ?" on its own line and binds FID last for the closing key test.
TSqlStatement TFennoriaPeer::GetSaveSQL() const
{
  const TValueTable values = GetValueTable();
  const QString table = TableName();
  TSqlStatement s;
  if (FIsNew) {
    QStringList columns, marks;
    for (const TColumnValue& v : values) {
      columns << v.Column;
      marks << QStringLiteral("?");
      s.Values << v.Value;
    }
    // With no columns the row is created from column defaults and still returns its key.
    if (values.isEmpty())
      s.Sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(table, IDField());
    else
      s.Sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                .arg(table, columns.join(u','), marks.join(u','), IDField());
    return s;
  }
  // An update with nothing to set returns the empty statement, which Save and the list skip.
  if (values.isEmpty())
    return s;
  QStringList sets;
  for (const TColumnValue& v : values) {
    sets << QStringLiteral("\r\n%1 = ?").arg(v.Column);
    s.Values << v.Value;
  }
  s.Sql = QStringLiteral("UPDATE %1 SET%2\r\nWHERE %3 = ?").arg(table, sets.join(u','), IDField());
  s.Values << FID;
  return s;
}

TSqlStatement TFennoriaPeer::GetFetchSQL(int id) const
{
  // The class's join text sits between the table and WHERE; the base returns an empty one.
  return TSqlStatement(QStringLiteral("SELECT * FROM %1 %2 WHERE %3 = ?").arg(TableName(), PeerClass()->GetDefaultJoinStr(), IDField()),
                       {id});
}

void TFennoriaPeer::LoadFromDataset(const QSqlRecord& record)
{
  FIsNew = false;
  FID = record.value(IDField()).toInt();
}

bool TFennoriaPeer::LoadByPk(int id, const QSqlDatabase& connection)
{
  QSqlQuery q = Db::Exec(Pick(connection), GetFetchSQL(id));
  // The first row is kept only after checking there is no second, so the peer changes only when
  // there is exactly one row.
  if (!q.next())
    return false;
  const QSqlRecord rec = q.record();
  if (q.next())
    return false; // not exactly one row
  LoadFromDataset(rec);
  return true;
}

bool TFennoriaPeer::Refresh(const QSqlDatabase& connection)
{
  return LoadByPk(FID, connection);
}

std::unique_ptr<TFennoriaPeer> TFennoriaPeer::RetreiveByPk(int id, const TFennoriaPeerClass* cls)
{
  auto p = cls->CreatePeer();
  if (!p || !p->LoadByPk(id))
    return nullptr;
  return p;
}

// Always runs on the data module's connection.
std::unique_ptr<TFennoriaPeer> TFennoriaPeer::RetreiveFromSQL(const TFennoriaPeerClass* cls, const TSqlStatement& statement)
{
  QSqlQuery q = Db::Exec(Pick(QSqlDatabase()), statement);
  if (!q.next())
    return nullptr;
  const QSqlRecord rec = q.record();
  if (q.next())
    return nullptr;
  auto p = cls->CreatePeer();
  if (p)
    p->LoadFromDataset(rec);
  return p;
}

void TFennoriaPeer::MarkSaved(int id)
{
  FID = id;
  FIsNew = false;
  FIsModified = false;
}

void TFennoriaPeer::Save(const QSqlDatabase& connection)
{
  const QSqlDatabase db = Pick(connection);
  const TSqlStatement s = GetSaveSQL();
  if (FIsNew) {
    QSqlQuery q = Db::Exec(db, s);
    // A new peer needs exactly one returned row; its first column is the key handed to MarkSaved.
    if (!q.next())
      throw EDatabaseError(StoreFailed, QString(), s.Sql);
    const int id = q.value(0).toInt();
    if (q.next())
      throw EDatabaseError(StoreFailed, QString(), s.Sql);
    MarkSaved(id);
    return;
  }
  // An empty update statement skips the database but still clears the modified flag; zero affected
  // rows means the row is gone, and the flags stay as they were.
  if (!s.IsEmpty() && Db::ExecRowsAffected(db, s) == 0)
    throw RowGone(this);
  MarkSaved(FID);
}

void TFennoriaPeer::DoDelete(const QSqlDatabase& connection)
{
  // After deleting, the flags and key stay as they were, so the peer still counts as stored.
  if (FIsNew)
    return;
  Db::Exec(Pick(connection), TSqlStatement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(TableName(), IDField()), {FID}));
}

QChar TFennoriaPeer::LoadCharFromDataset(const QSqlRecord& record, const QString& field, QChar defaultValue)
{
  const QString text = record.value(field).toString();
  return text.isEmpty() ? defaultValue : text.at(0);
}

int TFennoriaPeer::LoadIntFromDatasetWithDefault(const QSqlRecord& record, const QString& field, int defaultValue)
{
  const int index = record.indexOf(field);
  if (index < 0 || record.isNull(index))
    return defaultValue;
  return record.value(index).toInt();
}

void TFennoriaPeer::AssignTo(TPersistent* dest) const
{
  // Only the base state is copied between peers; other targets go to TPersistent.
  if (auto* peer = dynamic_cast<TFennoriaPeer*>(dest)) {
    peer->FID = FID;
    peer->FIsNew = FIsNew;
    peer->FIsModified = FIsModified;
    return;
  }
  TPersistent::AssignTo(dest);
}

// ---- list -------------------------------------------------------------------

TFennoriaPeerList::~TFennoriaPeerList() = default;

TFennoriaPeer* TFennoriaPeerList::Add(std::unique_ptr<TFennoriaPeer> peer)
{
  FItems.push_back(std::move(peer));
  // The list owns the peer; the returned pointer lives until the peer is removed or the list is
  // cleared.
  return FItems.back().get();
}

int TFennoriaPeerList::IndexOf(const TFennoriaPeer* peer) const
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == peer)
      return int(i);
  return -1;
}

// First match wins; peers never saved still carry key 0.
TFennoriaPeer* TFennoriaPeerList::GetItemByID(int id) const
{
  for (const auto& p : FItems)
    if (p->ID() == id)
      return p.get();
  return nullptr;
}

void TFennoriaPeerList::LoadFromDataset(QSqlQuery& query, const TFennoriaPeerClass* cls)
{
  while (query.next()) {
    auto p = cls->CreatePeer();
    // When creation fails, peers appended before stay in the list.
    if (!p)
      throw EClassError(QStringLiteral("Klasse %1 kann nicht erzeugt werden").arg(cls->ClassName()));
    p->LoadFromDataset(query.record());
    FItems.push_back(std::move(p));
  }
}

void TFennoriaPeerList::LoadFromSQL(const TSqlStatement& statement, const TFennoriaPeerClass* cls, const QSqlDatabase& connection)
{
  QSqlQuery q = Db::Exec(Pick(connection), statement);
  // Cleared only after the statement ran, so if Exec raises, the old items stay.
  Clear(false);
  LoadFromDataset(q, cls);
}

void TFennoriaPeerList::Clear(bool deleteRows)
{
  if (deleteRows && !FItems.empty()) {
    const QSqlDatabase db = Pick(QSqlDatabase());
    TDbTransaction tx(db);
    for (const auto& p : FItems)
      p->DoDelete(db);
    // If a delete raises, the commit and the clearing are skipped and every item stays in the
    // list.
    tx.Commit();
  }
  FItems.clear();
}

void TFennoriaPeerList::DoDelete(TFennoriaPeer* peer)
{
  const int index = IndexOf(peer);
  if (index < 0)
    return;
  // The row is deleted before the item is freed, so a raising delete leaves the peer in the list;
  // a peer not in the list is not deleted at all.
  peer->DoDelete();
  FItems.erase(FItems.begin() + index);
}

void TFennoriaPeerList::Remove(TFennoriaPeer* peer)
{
  const int index = IndexOf(peer);
  if (index >= 0)
    FItems.erase(FItems.begin() + index);
}

bool TFennoriaPeerList::GetIsModified() const
{
  for (const auto& p : FItems)
    if (p->IsModified() || p->IsNew())
      return true;
  return false;
}

void TFennoriaPeerList::Save(const QSqlDatabase& connection)
{
  const QSqlDatabase db = Pick(connection);
  QList<QPair<TFennoriaPeer*, int>> saved;
  {
    TStatementRunner runner(db); // outlives the transaction: its statements are freed after the rollback
    TDbTransaction tx(db);
    // Updates first, then inserts; every one prepared once per text.
    for (const auto& p : FItems) {
      if (p->IsNew() || !p->IsModified())
        continue;
      const TSqlStatement s = p->GetSaveSQL();
      if (!s.IsEmpty() && runner.Exec(s).numRowsAffected() == 0)
        throw RowGone(p.get());
      saved << qMakePair(p.get(), p->ID());
    }
    for (const auto& p : FItems) {
      if (!p->IsNew())
        continue;
      const TSqlStatement s = p->GetSaveSQL();
      QSqlQuery& q = runner.Exec(s);
      if (!q.next())
        throw EDatabaseError(StoreFailed, QString(), s.Sql);
      // Only the first returned row is read; its first column is the new key.
      saved << qMakePair(p.get(), q.value(0).toInt());
    }
    tx.Commit();
  }
  // Flags and keys change only here, after the commit; when anything raised earlier, every peer
  // keeps its state and Save can run again.
  for (const auto& [peer, id] : saved)
    peer->MarkSaved(id);
}
