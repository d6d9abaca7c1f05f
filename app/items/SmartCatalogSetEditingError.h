// The reason an edited smart set, or the name of a set made from its results, cannot be stored:
// thrown by the editor's validation and by every writer that refuses a set.
#pragma once

#include "records/CatalogError.h"

#include <QString>

namespace pondlark::SmartCatalogSetEditing {

// Its message is the user-facing text.
class Invalid : public CatalogError {
public:
    explicit Invalid(const QString &message) : CatalogError(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

} // namespace pondlark::SmartCatalogSetEditing
