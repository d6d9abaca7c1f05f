// The About panel and the panels of the bundled text documents (the licence notices and the
// privacy policy): one window each per process, made on first use and brought back afterwards.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace pondlark {

class BundleInfo;

// What the About panel says about this build.
struct BuildInformation {
    QString shortVersion;
    QString versionTitle;
    QString buildNumber;
    QString buildDateText;
    std::optional<QString> copyright;

    // From the bundle's values, the executable's modification date (none when unreadable) and now.
    static BuildInformation make(const BundleInfo &info, const std::optional<QDateTime> &buildDate,
                                 const QDateTime &now);
    // This process's, computed once.
    static const BuildInformation &current();
};

class AboutPanelPresenter {
public:
    static AboutPanelPresenter &shared();
    void show();
    QWidget *window() const { return window_.data(); }

private:
    QPointer<QWidget> window_;
};

struct BundledDocument {
    QString resourceName;
    QString windowTitle;
    // The resource's text, or a line saying it is missing.
    QString text() const;
    friend bool operator==(const BundledDocument &, const BundledDocument &) = default;
};

class BundledDocumentPanelPresenter {
public:
    explicit BundledDocumentPanelPresenter(BundledDocument document) : document_(std::move(document)) {}
    // "THIRD_PARTY_LICENSES" titled "Acknowledgements", and "PRIVACY" titled "Privacy Policy".
    static BundledDocumentPanelPresenter &acknowledgements();
    static BundledDocumentPanelPresenter &privacyPolicy();

    // The text is read when the window is first made; later calls bring the same window back.
    void show();
    QWidget *window() const { return window_.data(); }
    const BundledDocument &document() const { return document_; }

private:
    BundledDocument document_;
    QPointer<QWidget> window_;
};

} // namespace pondlark
