// Reading the grid engine setting.
#include "grid/MediaGridEngine.h"

#include "platform/UserDefaults.h"

namespace pondlark {

std::optional<MediaGridEngine> mediaGridEngine(const QString &rawValue)
{
    return fromStoredText<MediaGridEngine>(rawValue.toStdString());
}

MediaGridEngine chosenMediaGridEngine(const UserDefaults &defaults)
{
    // The key is a string view, so its length is passed along rather than relying on a terminating
    // zero.
    const auto stored = defaults.stringValue(QString::fromUtf8(mediaGridEngineSettingsKey.data(),
                                                               qsizetype(mediaGridEngineSettingsKey.size())));
    // Unknown text gives an empty optional, which never equals legacy, so it falls through like a
    // missing setting.
    if (stored && mediaGridEngine(*stored) == MediaGridEngine::legacy)
        return MediaGridEngine::legacy;
    return MediaGridEngine::collection;
}

} // namespace pondlark
