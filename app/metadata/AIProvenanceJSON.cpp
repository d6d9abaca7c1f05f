// JSON payloads of the provenance parser: node graphs recognised by their key and shape, and keyed
// values anywhere in the parsed tree, walked within fixed depth, visit and member limits.
#include "metadata/AIProvenanceParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace pondlark::AIProvenanceParser {

namespace {

using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;
using Scope = AIProvenanceImport::Scope;

} // namespace

// Recursive walk in which visits is one counter shared by the whole tree, while depth belongs to
// the branch. Observations are appended to import as they are met, so whatever was recorded before
// a limit is reached stays.
void walkJSON(const QJsonValue &value, const QString &path, int depth, int &visits, const JSONWalk &walk,
              AIProvenanceImport &import)
{
    ++visits;
    // Once the visit limit is passed, each further call stops here and adds the same text again;
    // finishDiagnostics later folds the repeats into one.
    if (depth >= maximumJSONDepth || visits > maximumJSONVisits) {
        import.diagnostics.push_back(walk.limitDiagnostic);
        return;
    }
    const auto record = [&](Field field, const QString &text, const QString &at) {
        appendObservation(field, text, at, walk.basis, Scope::currentImage, import);
    };
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // A node such as {"class_type": "CLIPTextEncode", "inputs": {"text": "a cat"}} yields the
        // prompt "a cat" at <path>/inputs/text. It needs this special case because fieldForKey has
        // no entry for "text", so the key lookup below would pass it by.
        if (walk.readsTextEncoders) {
            const QJsonValue classType = object.value(QLatin1String("class_type"));
            const QJsonValue inputs = object.value(QLatin1String("inputs"));
            if (classType.isString() && classType.toString().toLower().contains(QLatin1String("textencode")) &&
                inputs.isObject()) {
                const QJsonValue text = inputs.toObject().value(QLatin1String("text"));
                if (text.isString())
                    record(Field::prompt, text.toString(), path + QStringLiteral("/inputs/text"));
            }
        }
        for (const QString &key : firstKeysInCodePointOrder(object)) {
            const QJsonValue member = object.value(key);
            const QString childPath = path + QLatin1Char('/') + key;
            // Only strings and numbers are recorded under a known key. An object or array there is
            // not recorded itself but is still walked for keys inside it.
            if (const auto field = walk.fieldForKey(key)) {
                if (member.isString())
                    record(*field, member.toString(), childPath);
                else if (isNumber(member))
                    record(*field, numberText(member), childPath);
            }
            // Plain members are handled in this loop without a call of their own, so they use up
            // no visits; array elements use one each, even when they are plain values.
            if (member.isObject() || member.isArray())
                walkJSON(member, childPath, depth + 1, visits, walk, import);
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        const qsizetype count = std::min(array.size(), maximumJSONMembers);
        for (qsizetype index = 0; index < count; ++index)
            walkJSON(array.at(index), path + QLatin1Char('/') + QString::number(index), depth + 1, visits, walk,
                     import);
    }
}

// Integers are written as plain digits; the text of other numbers is the shortest that reads back.
QString numberText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    const double number = value.toDouble();
    // Below 2^53 a double holds every integer exactly, so the cast loses nothing: 42.0 becomes
    // "42", while 7.5 goes on to the general form. The finiteness and range tests also keep the
    // cast to qint64 defined.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.007199254740992e15)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// Booleans count as numbers here, and numberText relies on the same reading when it writes them as
// 1 or 0.
bool isNumber(const QJsonValue &value)
{
    return value.isDouble() || value.isBool();
}

QStringList firstKeysInCodePointOrder(const QJsonObject &object)
{
    QStringList keys = object.keys();
    // Comparing UTF-16 units would put characters above U+FFFF, stored as surrogates, before those
    // from U+E000 to U+FFFF; comparing UCS-4 avoids that. Sorting precedes the cut, so the order
    // decides which members are kept in an oversized object.
    std::sort(keys.begin(), keys.end(),
              [](const QString &left, const QString &right) { return left.toUcs4() < right.toUcs4(); });
    if (keys.size() > maximumJSONMembers)
        keys.resize(maximumJSONMembers);
    return keys;
}

// A parse failure leaves one diagnostic and no observations. The key is expected in lower case, as
// parsePayload passes it.
void readJSON(const QString &source, const QString &text, const QString &key, AIProvenanceImport &import)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        import.diagnostics.push_back((QStringLiteral("Malformed JSON at ") + source).toStdString());
        return;
    }
    // A prompt payload counts as a node graph only if it mentions class_type; otherwise it is just
    // walked. The whole text is stored as the workflow, subject to the length limit in
    // appendObservation.
    if (key == QLatin1String("workflow") ||
        (key == QLatin1String("prompt") && text.contains(QLatin1String("class_type")))) {
        appendObservation(Field::workflow, text, source, Basis::embedded, Scope::currentImage, import);
        appendObservation(Field::generator, QStringLiteral("ComfyUI"), source, Basis::embedded,
                          Scope::currentImage, import);
    }
    // Keys are lower-cased before the lookup because fieldForKey matches lower-case names exactly;
    // "Seed" would miss without it.
    static const JSONWalk metadataWalk{[](const QString &key) { return fieldForKey(key.toLower()); },
                                       Basis::embedded, "JSON traversal limit reached", true};
    int visits = 0;
    const QJsonValue root =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    walkJSON(root, source, 0, visits, metadataWalk, import);
}

} // namespace pondlark::AIProvenanceParser
