#include "writer/WriteResult.h"

#include "base/NumberText.h"

namespace {

// The engine's description of the failure, or its number where it gave none.
std::u16string Reason(const WriteResult& result) {
  if (!result.errorDescription.empty()) return result.errorDescription;
  return u"Engine error " + base::NumberText(result.errorCode) + u".";
}

}  // namespace

std::u16string SaveOutcomeText(const WriteResult& result) {
  switch (result.outcome) {
    case WriteOutcome::Completed:
      return u"Saving process completed.";
    case WriteOutcome::Stopped:
      return u"Saving process stopped: the repaired database holds what was saved before the stop.";
    case WriteOutcome::NotCreated:
      return u"Saving process failed: the repaired database could not be created. " + Reason(result);
    case WriteOutcome::Failed:
      if (result.closeFailed) {
        return u"Saving process failed: the repaired database could not be closed properly. " + Reason(result);
      }
      return u"Saving process failed while the repaired database was written. " + Reason(result);
  }
  return u"Saving process failed.";
}
