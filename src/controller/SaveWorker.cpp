/*
 * Runs one save on the worker thread: the checked items become a request against the current
 * catalog, the writer fills the repaired database through the file's reader, and the outcome is
 * recorded, logged and shown.
 */
#include "controller/SaveWorker.h"

#include "controller/RecoveryFrame.h"
#include "writer/RepairedDatabaseWriter.h"
#include "writer/SaveFolder.h"

namespace controller {

void SaveWorker::Run(const std::u16string& outputDatabasePath) {
  RecoveryFrame& f = m_frame;
  const writer::SaveRequest request = f.Objects().CheckedObjects(f.CurrentCatalog());
  reader::MdbParent& reader = *f.Reader();
  reader.SetProgressSink(&f);
  reader.SetFrame(&f);
  writer::RepairedDatabaseWriter writer(reader, f);
  const writer::WriteResult result = writer.WriteRepairedDatabase(outputDatabasePath, request);
  // A database that was never made leaves no empty folder behind.
  if (result.outcome == writer::WriteOutcome::NotCreated) writer::RemoveEmptyDatabaseFolder(outputDatabasePath);
  // The result and the writer's names are recorded before the relationship items are forgotten.
  f.RecordSave(result, writer.Names());
  f.Objects().ForgetRelationshipItems();

  const std::u16string outcome = SaveOutcomeText(result);
  f.LogLine(outcome);
  // The saving and running flags drop only after the outcome is logged, just before the box that
  // reports it.
  f.SetSaving(0);
  f.Progress().Show(false);
  f.SetProcessRunning(0);
  f.MessageBox(outcome, ui::MessageButtons::Ok,
               result.Completed() ? ui::MessageIcon::Information : ui::MessageIcon::Warning);
}

}  // namespace controller
