#include "controller/SaveWorker.h"

#include "controller/QuerySqlBuilder.h"
#include "controller/RecoveryFrame.h"
#include "writer/RepairedDatabaseWriter.h"
#include "writer/SaveFolder.h"

bool SaveWorker::AnythingChecked(RecoveryFrame& f) {
  ui::ObjectTree& tree = *f.m_objectTree;
  for (const ui::ItemHandle root : {f.m_tablesRoot, f.m_queriesRoot, f.m_relationshipsRoot}) {
    if (root == ui::kNoItem) continue;
    for (ui::ItemHandle item = tree.FirstChild(root); item != ui::kNoItem; item = tree.NextSibling(item)) {
      const TreeItemData* record = f.ItemRecord(item);
      if (record != nullptr && record->kind != TreeItemKind::GroupRoot && tree.IsChecked(item)) return true;
    }
  }
  return false;
}

int SaveWorker::CollectCheckedObjects() {
  int leftOut = 0;
  RecoveryFrame& f = m_frame;
  ui::ObjectTree& tree = *f.m_objectTree;
  f.m_queriesToSave.clear();
  f.m_tablesToSave.clear();
  f.m_relationshipItems.clear();
  f.m_relationshipsToSave.clear();

  // Tables: each checked table item's own entry, by its page and the name it was listed under.
  for (ui::ItemHandle item = tree.FirstChild(f.m_tablesRoot); item != ui::kNoItem; item = tree.NextSibling(item)) {
    const TreeItemData* record = f.ItemRecord(item);
    if (record == nullptr || record->kind != TreeItemKind::Table || !tree.IsChecked(item)) continue;
    for (const TableEntry& entry : f.m_tableEntries) {
      if (entry.page == record->id && entry.name == record->name) {
        f.m_tablesToSave.push_back(entry);
        break;
      }
    }
  }
  if (f.m_queriesRoot != ui::kNoItem) {
    for (ui::ItemHandle item = tree.FirstChild(f.m_queriesRoot); item != ui::kNoItem; item = tree.NextSibling(item)) {
      const TreeItemData* record = f.ItemRecord(item);
      if (record == nullptr || record->kind != TreeItemKind::Query || !tree.IsChecked(item)) continue;
      const auto rows = f.m_queryRowsById.find(static_cast<int>(record->id));
      if (rows == f.m_queryRowsById.end()) {
        // Its definition lies in the catalog's query rows, which could not be
        // read for it (damaged pages, or a table of that name that is not the
        // catalog's).
        ++leftOut;
        f.LogLine(u"Saved query \"" + tree.ItemText(item) +
                  u"\" is not saved: its rows in MSysQueries could not be read, so its statement cannot be rebuilt.");
        continue;
      }
      f.m_queryRows = rows->second;
      f.m_queriesToSave.push_back(
          RebuiltQuery{tree.ItemText(item), QuerySqlBuilder().BuildQuerySql(f.m_queryRows, rows->first)});
    }
  }
  if (f.m_relationshipsRoot != ui::kNoItem) {
    for (ui::ItemHandle item = tree.FirstChild(f.m_relationshipsRoot); item != ui::kNoItem;
         item = tree.NextSibling(item)) {
      TreeItemData* record = f.ItemRecord(item);
      if (record == nullptr || record->kind != TreeItemKind::Relationship || !tree.IsChecked(item)) continue;
      record->id = static_cast<std::int64_t>(item);
      f.m_relationshipItems.push_back(record);
      f.m_relationshipsToSave.push_back(record->relationship);
    }
  }
  return leftOut;
}

void SaveWorker::Run() {
  RecoveryFrame& f = m_frame;
  const int queriesLeftOut = CollectCheckedObjects();
  f.m_reader->SetProgressSink(&f);
  f.m_reader->SetFrame(&f);
  const std::vector<TableEntry> tables = f.m_tablesToSave;
  RepairedDatabaseWriter writer(*f.m_reader, f);
  WriteResult result =
      writer.WriteRepairedDatabase(f.m_outputDatabasePath, tables, static_cast<int>(tables.size()) - 1);
  result.notesLogged += queriesLeftOut;
  // A database that was never made leaves no empty folder behind.
  if (result.outcome == WriteOutcome::NotCreated) RemoveEmptyDatabaseFolder(f.m_outputDatabasePath);
  f.m_saveResult = result;
  f.m_savedNames = writer.Names();
  f.m_relationshipItems.clear();
  f.m_relationshipsToSave.clear();
  f.m_queriesToSave.clear();

  const std::u16string outcome = SaveOutcomeText(result);
  f.LogLine(outcome);
  f.m_saving.store(0);
  f.m_progress->Show(false);
  f.SetProcessRunning(0);
  f.MessageBox(outcome, ui::MessageButtons::Ok,
               result.Completed() ? ui::MessageIcon::Information : ui::MessageIcon::Warning);
}
