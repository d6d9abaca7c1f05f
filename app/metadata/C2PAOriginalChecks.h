// Verifying the content credentials of a window's selected originals: the per-file loop that runs
// off the main thread, and what one check writes into its item.
#pragma once

#include "items/BrowserItem.h"
#include "metadata/C2PAProvenanceResult.h"
#include "records/AIOriginAssessment.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace pondlark {

// Written as the detector version of every assessment a check stores, and compared with it for
// reuse: another verifier release or another mapping of its report is another text. The
// classifier's estimate writes its own version into the same field, so a verification after an
// estimate runs the verifier again, and an estimate after a verification runs the model again.
inline constexpr const char *c2paCacheVersion = "c2patool-0.27.20/pondlark-provenance-v2";

struct C2PACheckTarget {
    Uuid id;
    QUrl url;
    std::optional<AIOriginAssessment> assessment;
};

struct C2PAItemCheck {
    Uuid id;
    QUrl url;
    // The SHA-256 of the content read before the verifier ran; absent when unreadable or changed.
    std::optional<QString> fingerprint;
    std::optional<C2PAProvenanceResult> result;
    // Why the check is not written; every check with one is listed as unavailable.
    std::optional<QString> issue;
    bool cached = false;
};

// The assessment's fingerprint when it is a hash of the whole content. The enrichment of new files
// stores a quick fingerprint (of the file's ends and times) in the same field; it can never equal
// a whole-content hash, so it counts as no fingerprint rather than as another content.
std::optional<std::string> wholeContentFingerprint(const AIOriginAssessment &assessment);

// The verifier of one file: it returns a result and never throws.
using C2PAVerifyFile = std::function<C2PAProvenanceResult(const QUrl &, std::stop_token)>;

// One check per target in order, fewer when stopped: each file is hashed, reused when its stored
// assessment matches content and version, else verified and hashed again to be sure the verdict
// belongs to the content. Runs on the calling thread.
std::vector<C2PAItemCheck> checkC2PAOriginals(const std::vector<C2PACheckTarget> &targets,
                                              const std::string &cacheVersion, const C2PAVerifyFile &verify,
                                              std::stop_token stop);

// The metadata the item gets from a usable check (no issue, not reused, with a result, the same
// file); absent when the check does not apply to it or would change nothing.
std::optional<BrowserItemMetadata> c2paCheckedMetadata(const BrowserItem &item, const C2PAItemCheck &check,
                                                       const std::string &cacheVersion, double now);

// "Checked <n> originals; <m> unchanged assessments reused." and the unavailable ones after it.
QString c2paCheckSummary(const std::vector<C2PAItemCheck> &checks);

} // namespace pondlark
