#pragma once
// Row objects ("peers"): one object per table row, loaded by SQL and saved
// by generated INSERT, UPDATE and DELETE statements whose values are bound.
// Every domain model derives from TFennoriaPeer and supplies its columns in
// GetValueTable().
//
// Naming: the table is the class name without its first letter and without
// "Peer" (TCompEntryPeer -> CompEntry), the key column the table + "_ID";
// classes whose table differs override the class functions.
#include "Classes.h"
#include "DbAccess.h"

#include <QSqlRecord>
#include <memory>
#include <vector>

class TFennoriaPeer;

// The class reference of peers, with their class functions.
class TFennoriaPeerClass : public TClass {
public:
  using TClass::TClass;
  virtual QString GetTableName() const = 0;
  virtual QString GetIDField() const = 0;
  virtual QString GetDefaultJoinStr() const = 0;
  std::unique_ptr<TFennoriaPeer> CreatePeer() const;
};

class TFennoriaPeer : public TPersistent {
public:
  using Class = TFennoriaPeerClass;
  template <class T, class Base = TFennoriaPeerClass>
  class MetaFor : public TPersistent::MetaFor<T, Base> {
  public:
    using TPersistent::template MetaFor<T, Base>::MetaFor;
    QString GetTableName() const override { return T::GetTableName(this); }
    QString GetIDField() const override { return T::GetIDField(this); }
    QString GetDefaultJoinStr() const override { return T::GetDefaultJoinStr(this); }
  };
  MV_CLASS(TFennoriaPeer, TPersistent)
public:
  TFennoriaPeer() = default;

  // Class functions; Cls is the class asked (so that the base derives the
  // names from the most derived class's name).
  static QString GetTableName(const TFennoriaPeerClass* cls);
  static QString GetIDField(const TFennoriaPeerClass* cls) { return cls->GetTableName() + QStringLiteral("_ID"); }
  static QString GetDefaultJoinStr(const TFennoriaPeerClass*) { return QString(); }
  // The same for this object's class.
  const TFennoriaPeerClass* PeerClass() const { return static_cast<const TFennoriaPeerClass*>(ClassType()); }
  QString TableName() const { return PeerClass()->GetTableName(); }
  QString IDField() const { return PeerClass()->GetIDField(); }

  // A new object that is not yet in the database.
  template <class T>
  static std::unique_ptr<T> CreateNew()
  {
    auto p = std::make_unique<T>();
    p->FIsNew = true;
    return p;
  }
  static std::unique_ptr<TFennoriaPeer> CreateNew(const TFennoriaPeerClass* cls);

  int ID() const { return FID; }
  bool IsNew() const { return FIsNew; }
  bool IsModified() const { return FIsModified; }
  void SetIsModified(bool value) { FIsModified = value; }

  // The columns to store, with their values, in statement order.
  virtual TValueTable GetValueTable() const { return {}; }
  // INSERT ... RETURNING key for a new peer, else UPDATE ... WHERE key = ?
  // (an empty statement when there is no column to update).
  virtual TSqlStatement GetSaveSQL() const;
  TSqlStatement GetFetchSQL(int id) const;

  // Reads the row's columns; the base takes the key and marks the peer stored.
  virtual void LoadFromDataset(const QSqlRecord& record);
  // Loads the row with key ID; False (peer unchanged) when there is none.
  bool LoadByPk(int id, const QSqlDatabase& connection = QSqlDatabase());
  // Loads its own row again; False (peer unchanged) when it is gone.
  bool Refresh(const QSqlDatabase& connection = QSqlDatabase());

  template <class T>
  static std::unique_ptr<T> RetreiveByPk(int id, const QSqlDatabase& connection = QSqlDatabase())
  {
    auto p = std::make_unique<T>();
    if (!p->LoadByPk(id, connection))
      return nullptr;
    return p;
  }
  static std::unique_ptr<TFennoriaPeer> RetreiveByPk(int id, const TFennoriaPeerClass* cls);
  // The only row of Statement; nullptr when it gives not exactly one row.
  static std::unique_ptr<TFennoriaPeer> RetreiveFromSQL(const TFennoriaPeerClass* cls, const TSqlStatement& statement);

  // Stores the peer. A new peer gets its key; an update that finds no row
  // (deleted elsewhere) raises. Raises EDatabaseError on every failure.
  void Save(const QSqlDatabase& connection = QSqlDatabase());
  // Deletes the row of a stored peer (a new one has none); the object stays.
  void DoDelete(const QSqlDatabase& connection = QSqlDatabase());

  static QChar LoadCharFromDataset(const QSqlRecord& record, const QString& field, QChar defaultValue);
  static int LoadIntFromDatasetWithDefault(const QSqlRecord& record, const QString& field, int defaultValue);

protected:
  void AssignTo(TPersistent* dest) const override;
  // After a successful save (by the peer or its list).
  void MarkSaved(int id);
  friend class TFennoriaPeerList;

private:
  bool FIsModified = false;
  int FID = 0;
  bool FIsNew = false;
};

// An owning list of peers.
class TFennoriaPeerList {
public:
  TFennoriaPeerList() = default;
  virtual ~TFennoriaPeerList();
  TFennoriaPeerList(const TFennoriaPeerList&) = delete;
  TFennoriaPeerList& operator=(const TFennoriaPeerList&) = delete;

  int Count() const { return int(FItems.size()); }
  TFennoriaPeer* Items(int index) const { return FItems.at(size_t(index)).get(); }
  template <class T>
  T* ItemAs(int index) const { return dynamic_cast<T*>(Items(index)); }
  TFennoriaPeer* Add(std::unique_ptr<TFennoriaPeer> peer);
  int IndexOf(const TFennoriaPeer* peer) const;
  TFennoriaPeer* GetItemByID(int id) const;

  // Appends one peer per remaining row of Query (no clearing).
  void LoadFromDataset(QSqlQuery& query, const TFennoriaPeerClass* cls);
  // Empties the list and loads one peer per row of Statement.
  void LoadFromSQL(const TSqlStatement& statement, const TFennoriaPeerClass* cls,
                   const QSqlDatabase& connection = QSqlDatabase());
  // Empties the list; with DeleteRows the stored peers' rows are deleted
  // first (in one transaction).
  void Clear(bool deleteRows = false);
  // Deletes the peer's row and removes and frees it (when it is in the list).
  void DoDelete(TFennoriaPeer* peer);
  // Removes and frees the peer without touching the database.
  void Remove(TFennoriaPeer* peer);
  bool GetIsModified() const;
  // Stores every modified and every new peer in one transaction; flags and
  // new keys are taken over only when all of it was stored.
  virtual void Save(const QSqlDatabase& connection = QSqlDatabase());

private:
  std::vector<std::unique_ptr<TFennoriaPeer>> FItems;
};
