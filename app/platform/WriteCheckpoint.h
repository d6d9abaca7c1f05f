// Named steps inside writes to the disk, at which a kill test stops its child process as a crash
// or a kill -9 would. Without a hook set, passing a step costs one load.
#pragma once

namespace pondlark {

enum class WriteCheckpoint {
    // A staging file or folder holds bytes and has not taken its final name.
    stagingWritten,
    // A move across file systems has its copy in place and is about to unlink the source.
    unlinkingMovedSource,
    // The Trash has the item's info record and is about to move the item in.
    trashRecordWritten,
    // A rename journal is on the disk and no file of it has moved yet.
    renameJournalWritten,
    // A rename, undo or rollback is about to move one file (each move passes once).
    renameFileMoving,
    // Every move of a rename or undo is done and its journal not yet kept or removed.
    renameMovesFinished,
    // A settled rename journal is about to be removed.
    renameJournalRemoving,
    // A written-rotation journal with every file planned is on the disk and no file is touched yet.
    rotationJournalWritten,
    // A backup, a staged copy or an in-place overwrite of an original holds part of its bytes
    // (each copy passes once, halfway through its first chunk).
    rotationBackupCopying,
    rotationStagedCopying,
    rotationInPlaceCopying,
    // An in-place overwrite of an original is about to write its next chunk (the first pass comes
    // after the truncation, before any byte).
    rotationInPlaceWriting,
    // A file's backup is whole under its name; the journal records a file replacing; an original
    // holds its staged copy's bytes while the journal still records it replacing; the journal
    // records a file done (each file passes each once).
    rotationBackedUp,
    rotationReplacing,
    rotationReplaced,
    rotationDone,
    // Every file of a run is settled and its last journal is about to be written or removed.
    rotationFinalJournal,
    // A journal that cannot be settled is durable in its "Left Alone" folder, not yet told.
    journalSetAside,
};

namespace WriteCheckpoints {

using Hook = void (*)(WriteCheckpoint);
// Tests only; none removes it.
void setHook(Hook hook);
void reach(WriteCheckpoint step);

} // namespace WriteCheckpoints

} // namespace pondlark
