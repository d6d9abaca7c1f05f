// The sheet over the review that shows a prepared batch and accepts it as the user's decisions in
// one undo step, or cancels; it closes either way.
#pragma once

#include <QDialog>

#ifndef Q_MOC_RUN
#include "comparison/FamilyReviewBatch.h"
#endif

namespace pondlark {

class ImageFamilyReviewView;

class FamilyReviewBatchSheet : public QDialog {
    Q_OBJECT

public:
    FamilyReviewBatchSheet(ImageFamilyReviewView &view, const FamilyReviewBatch &batch, QWidget *parent = nullptr);

    // One entry's two lines: "child ← parent" and the evidence details joined by " · ".
    static QString entryTitle(const ImageFamilyReviewDecision &decision, const QHash<Uuid, QString> &names);
    static QString entryDetail(const ImageFamilyReviewDecision &decision);

protected:
    void reject() override;

private:
    ImageFamilyReviewView &view_;
};

} // namespace pondlark
