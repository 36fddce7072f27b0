// Row objects against a clone of the schema: the generated statements, load,
// insert, update, delete, refresh, and the list's all-or-nothing save.
#include "DbTestFixture.h"
#include "FennoriaPeer.h"
#include "SportDataModuleUnit.h"

#include <QSqlField>

namespace {

// Maps to Club through the class-name rule. SetName raises the modified flag only when the name
// really changes, so setting the same name again leaves the peer unchanged.
class TClubPeer : public TFennoriaPeer {
  MV_CLASS(TClubPeer, TFennoriaPeer)
public:
  QString Name;
  QString City;
  void SetName(const QString& v)
  {
    if (v != Name) {
      Name = v;
      SetIsModified(true);
    }
  }
  TValueTable GetValueTable() const override
  {
    TValueTable t = TFennoriaPeer::GetValueTable();
    // The base class's values come first. An empty city is stored as NULL, not as an empty string.
    t << TColumnValue{"Club_Name", Name} << TColumnValue{"Club_City", City.isEmpty() ? QVariant() : QVariant(City)};
    return t;
  }
  void LoadFromDataset(const QSqlRecord& r) override
  {
    // The base class reads the key, which makes a loaded peer count as stored. A column missing
    // from the record reads as an empty string.
    TFennoriaPeer::LoadFromDataset(r);
    Name = r.value("Club_Name").toString();
    City = r.value("Club_City").toString();
  }
};
MV_DEFINE_CLASS(TClubPeer)

// Table and key that do not follow the naming rule.
class TCompEntryPeer : public TFennoriaPeer {
  MV_CLASS(TCompEntryPeer, TFennoriaPeer)
};
MV_DEFINE_CLASS(TCompEntryPeer)

class TSlot : public TFennoriaPeer {
  MV_CLASS(TSlot, TFennoriaPeer)
public:
  // Both table and key are overridden because CompEntries and CE_ID do not follow the naming rule.
  static QString GetTableName(const TFennoriaPeerClass*) { return "CompEntries"; }
  static QString GetIDField(const TFennoriaPeerClass*) { return "CE_ID"; }
};
MV_DEFINE_CLASS(TSlot)

int Count(const QSqlDatabase& db, const QString& name)
{
  // The tests below count "neu" to find a row named "Neu", so this comparison does not depend on
  // case.
  return Db::SelectValue(db, TSqlStatement("SELECT COUNT(*) FROM Club WHERE Club_Name = ?", {name})).toInt();
}

} // namespace

// The rule drops the leading letter and a trailing "Peer" to get the table, then appends "_ID" for
// the key.
TEST(FennoriaPeerNames, TableAndKeyFollowTheClassName)
{
  EXPECT_EQ(TCompEntryPeer::StaticClass()->GetTableName(), "CompEntry");
  EXPECT_EQ(TCompEntryPeer::StaticClass()->GetIDField(), "CompEntry_ID");
  EXPECT_EQ(TSlot::StaticClass()->GetTableName(), "CompEntries"); // no "Peer": only the first letter goes... and overridden
  EXPECT_EQ(TSlot::StaticClass()->GetIDField(), "CE_ID");
  EXPECT_EQ(TClubPeer::StaticClass()->GetTableName(), "Club");
}

TEST(FennoriaPeerNames, GeneratedStatementsCarryValuesAsParameters)
{
  // A new peer yields an INSERT that returns the key. Values go only into parameters, so the
  // apostrophe in O'Hara needs no escaping.
  auto p = TFennoriaPeer::CreateNew<TClubPeer>();
  p->Name = "O'Hara";
  p->City = "Köln";
  TSqlStatement ins = p->GetSaveSQL();
  EXPECT_EQ(ins.Sql, "INSERT INTO Club (Club_Name,Club_City) VALUES (?,?) RETURNING Club_ID");
  EXPECT_EQ(ins.Values, QVariantList({"O'Hara", "Köln"}));

  TClubPeer stored;
  QSqlRecord rec;
  // A record holding only Club_ID gives the peer key 7, so its save becomes an UPDATE with the key
  // as the last parameter.
  rec.append(QSqlField("Club_ID", QMetaType(QMetaType::Int)));
  rec.setValue("Club_ID", 7);
  stored.LoadFromDataset(rec);
  stored.Name = "A";
  stored.City = "B";
  const TSqlStatement upd = stored.GetSaveSQL();
  EXPECT_EQ(upd.Sql, "UPDATE Club SET\r\nClub_Name = ?,\r\nClub_City = ?\r\nWHERE Club_ID = ?");
  EXPECT_EQ(upd.Values, QVariantList({"A", "B", 7}));
  EXPECT_EQ(TCompEntryPeer().GetSaveSQL().Sql, ""); // nothing to update
}

class FennoriaPeerTest : public DbTest::TSchemaTest {};

TEST_F(FennoriaPeerTest, InsertUpdateLoadRefreshDelete)
{
  auto p = TFennoriaPeer::CreateNew<TClubPeer>();
  p->Name = QStringLiteral("Müller's \"Ruderclub\" 100%");
  // The INSERT's returned key becomes the ID, and the new and modified flags are cleared.
  p->Save(Db);
  EXPECT_GT(p->ID(), 0);
  EXPECT_FALSE(p->IsNew());
  EXPECT_FALSE(p->IsModified());

  p->SetName("Neu");
  p->Save(Db); // now an UPDATE
  EXPECT_EQ(Count(Db, "neu"), 1);
  EXPECT_EQ(Db::SelectValue(Db, TSqlStatement("SELECT COUNT(*) FROM Club")).toInt(), 1);

  // An unknown key yields an empty pointer. LoadByPk below returns false and leaves the fields
  // untouched.
  auto loaded = TFennoriaPeer::RetreiveByPk<TClubPeer>(p->ID(), Db);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Name, "Neu");
  EXPECT_FALSE(TFennoriaPeer::RetreiveByPk<TClubPeer>(p->ID() + 1000, Db));

  TClubPeer other;
  other.Name = "unverändert";
  EXPECT_FALSE(other.LoadByPk(99999, Db));
  EXPECT_EQ(other.Name, "unverändert");

  // Another workstation renames, then deletes the row.
  Db::Exec(Db, TSqlStatement("UPDATE Club SET Club_Name = ? WHERE Club_ID = ?", {"Anders", p->ID()}));
  // Refresh rereads the row. Once the row is gone it returns false and keeps the old values.
  EXPECT_TRUE(loaded->Refresh(Db));
  EXPECT_EQ(loaded->Name, "Anders");
  Db::Exec(Db, TSqlStatement("DELETE FROM Club WHERE Club_ID = ?", {p->ID()}));
  EXPECT_FALSE(loaded->Refresh(Db));
  EXPECT_EQ(loaded->Name, "Anders");
  loaded->SetName("Zu spät");
  // An UPDATE that hits no row throws, and the peer stays marked as modified.
  EXPECT_THROW(loaded->Save(Db), EDatabaseError) << "an update of a vanished row reported success";
  EXPECT_TRUE(loaded->IsModified());

  auto third = TFennoriaPeer::CreateNew<TClubPeer>();
  third->DoDelete(Db); // new: nothing to delete
  third->Name = "X";
  third->Save(Db);
  third->DoDelete(Db);
  EXPECT_EQ(Count(Db, "X"), 0);
}

TEST_F(FennoriaPeerTest, ListSavesUpdatesAndInsertsTogetherOrNotAtAll)
{
  // 25 stored rows are renamed, one valid new peer is added and one invalid peer is added: 27
  // peers in one save.
  for (int i = 0; i < 25; ++i)
    Db::Exec(Db, TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {QString("C%1").arg(i)}));
  TFennoriaPeerList list;
  list.LoadFromSQL(TSqlStatement("SELECT * FROM Club ORDER BY Club_ID"), TClubPeer::StaticClass(), Db);
  ASSERT_EQ(list.Count(), 25);
  EXPECT_FALSE(list.GetIsModified());
  for (int i = 0; i < list.Count(); ++i)
    list.ItemAs<TClubPeer>(i)->SetName(QString("N%1").arg(i));
  auto fresh = TFennoriaPeer::CreateNew<TClubPeer>();
  fresh->Name = "Neu";
  TFennoriaPeer* added = list.Add(std::move(fresh));
  auto broken = TFennoriaPeer::CreateNew<TClubPeer>(); // no name: NOT NULL refuses it
  TFennoriaPeer* bad = list.Add(std::move(broken));

  // The failure rolls back every statement and leaves the flags as they were, so no renamed row,
  // cleared flag or new ID survives.
  EXPECT_THROW(list.Save(Db), EDatabaseError);
  EXPECT_EQ(Count(Db, "N0"), 0) << "part of a failed save stayed";
  EXPECT_TRUE(list.Items(0)->IsModified()) << "a peer is marked saved that was never stored";
  EXPECT_TRUE(added->IsNew());

  list.Remove(bad);
  list.Save(Db);
  EXPECT_EQ(Count(Db, "N24"), 1);
  EXPECT_FALSE(list.GetIsModified());
  // After the save the new peer has its returned ID, and the list finds it by that ID.
  EXPECT_GT(added->ID(), 0);
  EXPECT_EQ(list.GetItemByID(added->ID()), added);

  // A row deleted elsewhere makes the whole save fail.
  list.ItemAs<TClubPeer>(3)->SetName("weg");
  list.ItemAs<TClubPeer>(4)->SetName("bleibt");
  Db::Exec(Db, TSqlStatement("DELETE FROM Club WHERE Club_ID = ?", {list.Items(3)->ID()}));
  // Row 3's UPDATE hits no row, so the UPDATE of row 4 is rolled back as well.
  EXPECT_THROW(list.Save(Db), EDatabaseError);
  EXPECT_EQ(Count(Db, "bleibt"), 0);
}

TEST_F(FennoriaPeerTest, ClearWithRowsDeletesStoredPeersOnly)
{
  DbTest::TModuleEnvironment env;
  // Clear(True) and DoDelete(Peer) use the main connection.
  SportDataModule = new TSportDataModule();
  SportDataModule->SetUserInterface(nullptr);
  // LoadFromSQL without a connection argument, Clear(true) and the list's DoDelete all run on this
  // module's connection.
  ASSERT_TRUE(SportDataModule->TryConnect(DbTest::ServerParams(DbName)));
  {
    TFennoriaPeerList list;
    for (const char* n : {"A", "B", "C"})
      Db::Exec(Db, TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {n}));
    list.LoadFromSQL(TSqlStatement("SELECT * FROM Club WHERE Club_Name IN (?, ?)", {"A", "B"}), TClubPeer::StaticClass());
    ASSERT_EQ(list.Count(), 2);
    // Deletes A in the table and removes it from the list.
    list.DoDelete(list.Items(0));
    EXPECT_EQ(list.Count(), 1);
    list.Add(TFennoriaPeer::CreateNew<TClubPeer>());
    // Deletes B. The added peer was never stored, so there is nothing to delete for it; C was
    // never loaded and stays.
    list.Clear(true);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(Db::SelectColumn(Db, TSqlStatement("SELECT Club_Name FROM Club")), QStringList({"C"}));
    list.LoadFromSQL(TSqlStatement("SELECT * FROM Club"), TClubPeer::StaticClass());
    // Without rows, Clear only empties the list.
    list.Clear(false);
    EXPECT_EQ(Count(Db, "C"), 1);
  }
  // The global is reset so later tests do not see a deleted module.
  delete SportDataModule;
  SportDataModule = nullptr;
}
