// The folders where the program keeps its own files on this platform, and whether it runs
// inside a test host (where nothing may land in the user's folders).
#pragma once

#include <QString>

namespace pondlark::StandardLocations {

// True when the process runs inside a test host: the variable PONDLARK_TEST_HOST is set.
bool isTestHost();

// The per-user folder of the log and the hang samples: $XDG_STATE_HOME/Pondlark, or
// ~/.local/state/Pondlark when the variable is unset or not an absolute path. Not created here.
QString logsFolder();

// The program's own caches: $XDG_CACHE_HOME/Pondlark, or ~/.cache/Pondlark when the variable is
// unset or not an absolute path, beside the logs folder's Pondlark. Inside a test host a folder of
// this process under the temporary folder, unless the test pointed the variable into the
// temporary folder itself. Not created here.
QString cachesFolder();

// The program's own data (journals of operations on originals): $XDG_DATA_HOME/Pondlark, or
// ~/.local/share/Pondlark when the variable is unset or not an absolute path. Inside a test host a
// folder of this process under the temporary folder, unless the test pointed the variable into the
// temporary folder itself (a kill test's child and its parent then share it). Not created here.
QString applicationSupportFolder();

// The platform's temporary folder.
QString temporaryFolder();

// The path of this process's own entry in the temporary folder, pattern's %1 being the process
// number (a test host keeps its log, settings and caches there). Numbers come round again within
// one run of the tests, so whatever a finished process of the same number left under the name is
// removed by this process's first call for it: a test reads back only what its own process wrote.
QString processTemporaryPath(const QString &pattern);

} // namespace pondlark::StandardLocations
