// The settings' change signal for the main thread, on top of UserDefaults::observeChanges: a change
// made on the main thread is told at once, one made elsewhere on the next turn of the main loop.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace pondlark {

class UserDefaults;

class UserDefaultsChanges : public QObject {
    Q_OBJECT

public:
    explicit UserDefaultsChanges(UserDefaults &defaults, QObject *parent = nullptr);

    // Over UserDefaults::shared(), made on first use on the main thread.
    static UserDefaultsChanges &shared();

    UserDefaults &defaults() const { return defaults_; }

Q_SIGNALS:
    // After every change, then with the key that changed.
    void changed();
    void keyChanged(const QString &key);

private:
    UserDefaults &defaults_;
    std::shared_ptr<void> observation_;
};

} // namespace pondlark
