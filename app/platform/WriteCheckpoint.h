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
};

namespace WriteCheckpoints {

using Hook = void (*)(WriteCheckpoint);
// Tests only; none removes it.
void setHook(Hook hook);
void reach(WriteCheckpoint step);

} // namespace WriteCheckpoints

} // namespace pondlark
