// A file layer for write connections that gathers the small writes SQLite makes to a rollback
// journal (a page number, the page, a checksum: three calls for every page a transaction changes)
// into large ones. A save over a large catalog journals every old page, hundreds of thousands of
// calls otherwise; past a few megabytes a journal's large writes are made on a thread of its own,
// in the order they were gathered, while SQLite goes on with the pages.
//
// Nothing the journal protects depends on it: what is gathered or handed to the thread reaches
// the file before the journal is synced, read, sized, truncated or closed, and SQLite syncs the
// journal before it writes any database page the journal holds the old content of (at every
// synchronous setting but OFF, which no catalog connection uses). Until that sync the gathered
// writes are no more at risk than writes the system has not yet put on disk, which a journal
// already must survive losing; a write that fails on the thread is reported by the journal's next
// call, which comes before that sync at the latest.
//
// The main database file gets two more things: pages written as zeros (every page a save frees)
// are only marked until the file is synced, truncated, unlocked or closed, with reads of them
// answered by zeros, and reads that step forward through the file are served from runs read at
// once while the connection holds the reserved lock. Both only stand in for writes not yet on disk
// and reads of bytes no other connection can change; the file and what every read returns are
// what they are without the layer.
//
// A large file deleted through the layer (a journal at the commit) loses its name at once and
// gives its blocks back on a thread of its own.
#pragma once

namespace pondlark::JournalWriteBuffer {

// The name of the layer to open a connection with; made once, over the default file layer.
const char *fileLayerName();

} // namespace pondlark::JournalWriteBuffer
