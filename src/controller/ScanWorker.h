#pragma once

namespace controller {

class RecoveryFrame;

// The whole scan of the file chosen by Open, on the worker thread: the file opened through the
// new reader, the tree emptied and built anew, the chosen options logged, the tables of the
// chosen mode, the saved queries and the relationships listed, and the end reported (a stopped
// scan says that it was stopped).
class ScanWorker {
 public:
  explicit ScanWorker(RecoveryFrame& frame) : m_frame(frame) {}
  void Run();

 private:
  // The reader could not open the file: the previous file's tree is gone with its reader.
  void ReportOpenFailure();

  RecoveryFrame& m_frame;
};

}  // namespace controller
