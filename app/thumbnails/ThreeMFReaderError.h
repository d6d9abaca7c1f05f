// The errors of reading a 3MF package, each with the text the user sees.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace pondlark {

// An exception that can be caught as std::runtime_error and still be examined by kind, detail and
// object ID. Code that throws it picks a named factory, which takes just the values its kind
// needs.
class ThreeMFReaderError : public std::runtime_error {
public:
    enum class Kind {
        unsupportedZIPFeature,
        missingObject,
        componentCycle,
        invalidZIP,
        missingModelFile,
        invalidXML,
        missingBuild,
    };

    static ThreeMFReaderError unsupportedZIPFeature(const QString &detail);
    static ThreeMFReaderError missingObject(std::int64_t objectID);
    static ThreeMFReaderError componentCycle(std::int64_t objectID);
    static ThreeMFReaderError invalidZIP();
    static ThreeMFReaderError missingModelFile();
    static ThreeMFReaderError invalidXML();
    static ThreeMFReaderError missingBuild();

    Kind kind() const { return kind_; }
    const QString &detail() const { return detail_; }
    std::int64_t objectID() const { return objectID_; }
    QString errorDescription() const;

    // Two missingObject errors for objects 3 and 4 differ, though their kind is the same. The text
    // isn't compared, as it follows from these three fields.
    friend bool operator==(const ThreeMFReaderError &a, const ThreeMFReaderError &b)
    {
        return a.kind_ == b.kind_ && a.detail_ == b.detail_ && a.objectID_ == b.objectID_;
    }

private:
    // Private, so that the factories decide which fields go with which kind.
    ThreeMFReaderError(Kind kind, const QString &detail, std::int64_t objectID);

    Kind kind_;
    QString detail_;
    std::int64_t objectID_;
};

} // namespace pondlark
