// Descriptions of the 3MF reader's errors.
#include "thumbnails/ThreeMFReaderError.h"

namespace pondlark {
namespace {

// Words each failure for the user and keeps its parts for code that has to tell failures apart.
// The named factories go through one private constructor, which composes the text with describe
// and hands it to std::runtime_error. errorDescription composes the same text again from the
// stored fields, so what() and the QString version agree as long as both go through describe.
QString describe(ThreeMFReaderError::Kind kind, const QString &detail, std::int64_t objectID)
{
    using Kind = ThreeMFReaderError::Kind;
    switch (kind) {
    case Kind::unsupportedZIPFeature:
        return QStringLiteral("The 3MF archive uses an unsupported ZIP feature: %1.").arg(detail);
    case Kind::missingObject:
        return QStringLiteral("The 3MF model refers to missing object %1.").arg(objectID);
    case Kind::componentCycle:
        return QStringLiteral("The 3MF model contains a component cycle at object %1.").arg(objectID);
    case Kind::invalidZIP:
        return QStringLiteral("The 3MF archive is not a valid ZIP file.");
    case Kind::missingModelFile:
        return QStringLiteral("The 3MF archive does not contain 3D/3dmodel.model.");
    case Kind::invalidXML:
        return QStringLiteral("The 3MF model XML is malformed.");
    case Kind::missingBuild:
        return QStringLiteral("The 3MF model has no renderable build items.");
    }
    // No enumerator gets here, since each case returns. Leaving out a default lets compilers warn
    // when a new kind has no text; until one is added, its description would be empty.
    return {};
}

} // namespace

// The base is initialised before the members, so describe has to take the parameters here, not
// kind_ or detail_. toStdString makes what() UTF-8.
ThreeMFReaderError::ThreeMFReaderError(Kind kind, const QString &detail, std::int64_t objectID)
    : std::runtime_error(describe(kind, detail, objectID).toStdString()), kind_(kind), detail_(detail),
      objectID_(objectID)
{
}

ThreeMFReaderError ThreeMFReaderError::unsupportedZIPFeature(const QString &detail)
{
    // Fields a kind has no use for get fixed values, here object 0, so that equal failures compare
    // equal.
    return {Kind::unsupportedZIPFeature, detail, 0};
}
ThreeMFReaderError ThreeMFReaderError::missingObject(std::int64_t objectID)
{
    return {Kind::missingObject, {}, objectID};
}
ThreeMFReaderError ThreeMFReaderError::componentCycle(std::int64_t objectID)
{
    return {Kind::componentCycle, {}, objectID};
}
ThreeMFReaderError ThreeMFReaderError::invalidZIP()
{
    return {Kind::invalidZIP, {}, 0};
}
ThreeMFReaderError ThreeMFReaderError::missingModelFile()
{
    return {Kind::missingModelFile, {}, 0};
}
ThreeMFReaderError ThreeMFReaderError::invalidXML()
{
    return {Kind::invalidXML, {}, 0};
}
ThreeMFReaderError ThreeMFReaderError::missingBuild()
{
    return {Kind::missingBuild, {}, 0};
}

QString ThreeMFReaderError::errorDescription() const
{
    return describe(kind_, detail_, objectID_);
}

} // namespace pondlark
