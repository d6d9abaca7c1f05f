// The program's general error, whose description is a complete sentence for the user.
#pragma once

#include "records/CatalogError.h"

#include <QString>
#include <QUrl>

#include <cstdint>

namespace pondlark {

// Pairs a sentence for the user, held by the CatalogError base, with a case that code can branch
// on. Objects are made through the static functions, since the constructor is private, which keeps
// case, values and sentence in step.
class PondlarkError : public CatalogError {
public:
    enum class Case {
        invalidRating,
        invalidPackage,
        packageAlreadyExists,
        missingDatabase,
        thumbnailGenerationFailed,
        metadataReadFailed
    };

    static PondlarkError invalidRating(std::int64_t rating);
    static PondlarkError invalidPackage(const QUrl &url);
    static PondlarkError packageAlreadyExists(const QUrl &url);
    static PondlarkError missingDatabase(const QUrl &url);
    static PondlarkError thumbnailGenerationFailed(const QUrl &url);
    static PondlarkError metadataReadFailed(const QUrl &url);

    Case errorCase() const { return case_; }
    QString errorDescriptionText() const { return QString::fromStdString(errorDescription()); }

    friend bool operator==(const PondlarkError &left, const PondlarkError &right)
    {
        // The description is left out because the case and its values determine it.
        return left.case_ == right.case_ && left.rating_ == right.rating_ && left.url_ == right.url_;
    }

private:
    PondlarkError(Case errorCase, std::int64_t rating, QUrl url, const QString &description);

    Case case_;
    // Holds the rejected value for invalidRating and 0 for the other cases, whose subject is url_.
    std::int64_t rating_ = 0;
    QUrl url_;
};

} // namespace pondlark
