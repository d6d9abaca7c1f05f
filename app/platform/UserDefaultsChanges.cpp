// Turning settings observations into a Qt signal on the main thread.
#include "platform/UserDefaultsChanges.h"

#include "platform/UserDefaults.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace pondlark {

// Passes each settings change on as changed() followed by keyChanged(). A change made on this
// object's own thread is emitted before the setter returns; one from another thread is queued to
// this object's thread with its own copy of the key.
UserDefaultsChanges::UserDefaultsChanges(UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults_(defaults)
{
    QPointer<UserDefaultsChanges> self(this);
    observation_ = defaults_.observeKeyChanges([this, self](const QString &key) {
        if (QThread::currentThread() == thread()) {
            Q_EMIT changed();
            Q_EMIT keyChanged(key);
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [self, key] {
                if (!self)
                    return;
                Q_EMIT self->changed();
                Q_EMIT self->keyChanged(key);
            },
            Qt::QueuedConnection);
    });
}

UserDefaultsChanges &UserDefaultsChanges::shared()
{
    // The first caller's thread becomes the object's thread, and so the one that queued changes
    // arrive on.
    static UserDefaultsChanges *changes = new UserDefaultsChanges(UserDefaults::shared());
    return *changes;
}

} // namespace pondlark
