/*
 * Wraps each progress update in a main-thread task that compares generations before publishing.
 */
#include "originals/FolderSyncProgressUpdate.h"

#include "platform/MainThread.h"

namespace pondlark {

void FolderSyncProgressPublisher::post(FolderSyncProgressUpdate update) const
{
    // The task captures copies, not this, so it may outlive the publisher.
    postToMainThread([generation = generation_, currentGeneration = currentGeneration_, publish = publish_,
                      update = std::move(update)] {
        if (currentGeneration() == generation)
            publish(update);
    });
}

} // namespace pondlark
